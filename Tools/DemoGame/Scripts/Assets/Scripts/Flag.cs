using System;
using VezodEngine;

namespace Demo
{
    // A flag cloth fixed on one edge. On its 40th frame the script logs the
    // cloth's particle count and how many of them the stored coefficients fix
    // (a maximum distance of 0). The cloth swings only while a camera sees its
    // renderer, so a batch run, which renders nothing, logs the same.
    public class Flag : MonoBehaviour
    {
        const int kReportFrame = 40;
        int m_Frames;

        void Update()
        {
            if (++m_Frames != kReportFrame)
                return;
            Cloth cloth = GetComponent<Cloth>();
            int fixedParticles = 0;
            foreach (ClothSkinningCoefficient coefficient in cloth.coefficients)
            {
                if (coefficient.maxDistance <= 0.0f)
                    ++fixedParticles;
            }
            Console.WriteLine("Demo: the flag cloth has " + cloth.vertices.Length + " particles, " + fixedParticles +
                              " of them fixed on its edge");
        }
    }
}
