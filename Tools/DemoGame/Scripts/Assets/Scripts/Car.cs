using System;
using System.Text;
using VezodEngine;

namespace Demo
{
    // A four-wheel car: it settles on its springs, drives its rear wheels,
    // brakes all four, then drives again with its front wheels steered, and at
    // the end of each phase logs where it is and every wheel's rpm, slips,
    // ground and sprung mass. FixedUpdate runs before the physics step of the
    // same fixed step, so its n-th call sees n - 1 steps.
    public class Car : MonoBehaviour
    {
        const int kDriveStep = 40;
        const int kBrakeStep = 90;
        const int kSteerStep = 120;
        const int kLastStep = 160;
        static readonly string[] kWheelNames = { "WheelFL", "WheelFR", "WheelRL", "WheelRR" };

        WheelCollider[] m_Wheels;
        int m_FixedUpdates;

        void FixedUpdate()
        {
            if (m_Wheels == null)
            {
                m_Wheels = new WheelCollider[kWheelNames.Length];
                for (int i = 0; i < kWheelNames.Length; ++i)
                    m_Wheels[i] = GameObject.Find("Car/" + kWheelNames[i]).GetComponent<WheelCollider>();
            }
            ++m_FixedUpdates;
            int steps = m_FixedUpdates - 1;
            if (steps == kDriveStep)
            {
                Report("rests", steps);
                Drive(150.0f, 0.0f, 0.0f);
            }
            else if (steps == kBrakeStep)
            {
                Report("accelerated", steps);
                Drive(0.0f, 600.0f, 0.0f);
            }
            else if (steps == kSteerStep)
            {
                Report("braked", steps);
                Drive(100.0f, 0.0f, 15.0f);
            }
            else if (steps == kLastStep)
            {
                Report("steered", steps);
                Drive(0.0f, 600.0f, 0.0f);
            }
        }

        // Motor torque on the rear wheels, brake torque on all, steering on the front.
        void Drive(float motorTorque, float brakeTorque, float steerAngle)
        {
            for (int i = 0; i < m_Wheels.Length; ++i)
            {
                bool front = i < 2;
                m_Wheels[i].motorTorque = front ? 0.0f : motorTorque;
                m_Wheels[i].brakeTorque = brakeTorque;
                m_Wheels[i].steerAngle = front ? steerAngle : 0.0f;
            }
        }

        void Report(string phase, int steps)
        {
            Vector3 position = transform.position;
            StringBuilder text = new StringBuilder();
            text.Append("Demo: the car " + phase + " after " + steps + " fixed steps at x = " + position.x.ToString("F2") + ", z = " +
                        position.z.ToString("F2") + ";");
            for (int i = 0; i < m_Wheels.Length; ++i)
            {
                WheelCollider wheel = m_Wheels[i];
                WheelHit hit;
                string ground = "in the air";
                if (wheel.GetGroundHit(out hit))
                    ground = "on " + hit.collider.name + " slips " + hit.forwardSlip.ToString("F3") + "/" + hit.sidewaysSlip.ToString("F3");
                text.Append(" " + kWheelNames[i].Substring(5) + " rpm " + wheel.rpm.ToString("F1") + " " + ground + " sprung " +
                            wheel.sprungMass.ToString("F1") + (i + 1 < m_Wheels.Length ? "," : ""));
            }
            Console.WriteLine(text.ToString());
        }
    }
}
