using VezodEngine;

namespace Bench
{
    // A script of 100 serialized fields, alternating int and float, read
    // against a native struct of the same layout.
    public class Hundred : MonoBehaviour
    {
        public int f0;
        public float f1;
        public int f2;
        public float f3;
        public int f4;
        public float f5;
        public int f6;
        public float f7;
        public int f8;
        public float f9;
        public int f10;
        public float f11;
        public int f12;
        public float f13;
        public int f14;
        public float f15;
        public int f16;
        public float f17;
        public int f18;
        public float f19;
        public int f20;
        public float f21;
        public int f22;
        public float f23;
        public int f24;
        public float f25;
        public int f26;
        public float f27;
        public int f28;
        public float f29;
        public int f30;
        public float f31;
        public int f32;
        public float f33;
        public int f34;
        public float f35;
        public int f36;
        public float f37;
        public int f38;
        public float f39;
        public int f40;
        public float f41;
        public int f42;
        public float f43;
        public int f44;
        public float f45;
        public int f46;
        public float f47;
        public int f48;
        public float f49;
        public int f50;
        public float f51;
        public int f52;
        public float f53;
        public int f54;
        public float f55;
        public int f56;
        public float f57;
        public int f58;
        public float f59;
        public int f60;
        public float f61;
        public int f62;
        public float f63;
        public int f64;
        public float f65;
        public int f66;
        public float f67;
        public int f68;
        public float f69;
        public int f70;
        public float f71;
        public int f72;
        public float f73;
        public int f74;
        public float f75;
        public int f76;
        public float f77;
        public int f78;
        public float f79;
        public int f80;
        public float f81;
        public int f82;
        public float f83;
        public int f84;
        public float f85;
        public int f86;
        public float f87;
        public int f88;
        public float f89;
        public int f90;
        public float f91;
        public int f92;
        public float f93;
        public int f94;
        public float f95;
        public int f96;
        public float f97;
        public int f98;
        public float f99;
    }

    public class FloatArray : MonoBehaviour
    {
        public float[] values;
    }
}
