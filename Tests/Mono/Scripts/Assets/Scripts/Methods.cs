using System;
using VezodEngine;

namespace Game
{
    public class MethodBase
    {
        public static int Shared()
        {
            return 1;
        }

        public virtual int Overridden()
        {
            return 10;
        }

        public int OnlyInBase()
        {
            return 11;
        }
    }

    public class MethodDerived : MethodBase
    {
        // An instance method of the same name as the base's static one.
        public int Shared(int unused)
        {
            return 2;
        }

        public override int Overridden()
        {
            return 20;
        }

        public void Open<T>()
        {
        }

        public int TwoArguments(int a, string b)
        {
            return a;
        }
    }

    public class MethodMostDerived : MethodDerived
    {
    }

    public enum Fruit
    {
        Apple = 3,
        Pear = 9
    }

    public interface IShape
    {
    }

    public class Square : IShape
    {
    }

    public class Invocations
    {
        // One parameter per argument kind, in tag order.
        public static string Describe(bool flag, int number, float single, string text, object reference, Vector3 vector, int[] array,
                                      Fruit fruit, long big, IntPtr pointer)
        {
            return string.Format("{0}|{1}|{2}|{3}|{4}|{5},{6},{7}|{8}|{9}|{10}|{11}", flag, number, single.ToString(System.Globalization.CultureInfo.InvariantCulture),
                                 text, reference == null ? "null" : reference.GetType().Name, vector.x, vector.y, vector.z,
                                 array == null ? "null" : string.Join(",", Array.ConvertAll(array, x => x.ToString())), fruit, big, pointer.ToInt64());
        }

        public static bool ReturnsTrue()
        {
            return true;
        }

        public static int ReturnsFortyTwo()
        {
            return 42;
        }

        public static bool ThrowsBool()
        {
            throw new InvalidOperationException("no bool today");
        }

        public static int TakesShape(IShape shape)
        {
            return shape == null ? 0 : 1;
        }

        public static int TakesSquare(Square square)
        {
            return square == null ? 0 : 1;
        }

        public static int TakesVector(Vector3 vector)
        {
            return (int)vector.x;
        }

        public static int TakesObject(object value)
        {
            return value == null ? 0 : 1;
        }

        public int Instance()
        {
            return 5;
        }

        public static string Echo(string text)
        {
            return text;
        }

        public static int Length(string text)
        {
            return text == null ? -1 : text.Length;
        }

        public static string CommandLine()
        {
            string[] arguments = Environment.GetCommandLineArgs();
            return arguments.Length + ":" + string.Join("|", arguments);
        }
    }

    public class ConstructedOnlyWithArgument
    {
        public static int s_Constructed;

        public ConstructedOnlyWithArgument(int value)
        {
            s_Constructed = value;
        }
    }

    public class ThrowsInConstructor
    {
        public ThrowsInConstructor()
        {
            throw new ArgumentException("constructor refused");
        }
    }

    public class CountsConstruction
    {
        public static int s_Count;

        public CountsConstruction()
        {
            ++s_Count;
        }
    }
}
