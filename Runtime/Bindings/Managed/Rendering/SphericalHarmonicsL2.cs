using System.Runtime.InteropServices;

namespace VezodEngine.Rendering
{
    // Third-order spherical harmonics: nine coefficients for each of red, green and blue.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct SphericalHarmonicsL2
    {
        float shr0, shr1, shr2, shr3, shr4, shr5, shr6, shr7, shr8;
        float shg0, shg1, shg2, shg3, shg4, shg5, shg6, shg7, shg8;
        float shb0, shb1, shb2, shb3, shb4, shb5, shb6, shb7, shb8;

        public void Clear()
        {
            INTERNAL_CALL_ClearInternal(ref this);
        }

        public void AddAmbientLight(Color color)
        {
            INTERNAL_CALL_AddAmbientLightInternal(ref this, ref color);
        }

        public void AddDirectionalLight(Vector3 direction, Color color)
        {
            INTERNAL_CALL_AddDirectionalLightInternal(ref this, ref direction, ref color);
        }

        // Coefficient i (0 to 8) of channel rgb (0 red, 1 green, 2 blue).
        public float this[int rgb, int coefficient]
        {
            get
            {
                switch (rgb * 9 + coefficient)
                {
                    case 0: return shr0; case 1: return shr1; case 2: return shr2; case 3: return shr3; case 4: return shr4;
                    case 5: return shr5; case 6: return shr6; case 7: return shr7; case 8: return shr8;
                    case 9: return shg0; case 10: return shg1; case 11: return shg2; case 12: return shg3; case 13: return shg4;
                    case 14: return shg5; case 15: return shg6; case 16: return shg7; case 17: return shg8;
                    case 18: return shb0; case 19: return shb1; case 20: return shb2; case 21: return shb3; case 22: return shb4;
                    case 23: return shb5; case 24: return shb6; case 25: return shb7; case 26: return shb8;
                    default: throw new System.IndexOutOfRangeException("Invalid index!");
                }
            }
        }
    }
}
