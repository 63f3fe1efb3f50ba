using System;

namespace VezodEngine
{
    public partial class Texture : Object
    {
        // The size of the pixel data; the kinds that can change it override the setter.
        public virtual int width
        {
            get { return Internal_GetWidth(this); }
            set { throw new Exception("not implemented"); }
        }

        public virtual int height
        {
            get { return Internal_GetHeight(this); }
            set { throw new Exception("not implemented"); }
        }
    }
}
