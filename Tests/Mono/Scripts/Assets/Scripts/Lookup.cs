using System.Collections.Generic;

namespace Game
{
    public class LookupTarget
    {
        public class Nested
        {
        }
    }

    public class CaseMixedName
    {
    }

    public abstract class AbstractThing
    {
    }

    public interface IThing
    {
    }

    public class Generic<T>
    {
        public class InGeneric
        {
        }
    }

    public class ClosedGeneric : Generic<int>
    {
    }

    public class Iterating
    {
        public IEnumerator<int> Count()
        {
            yield return 1;
        }
    }

    // A game class whose metadata name is "List`1", like the corlib list's.
    public class List<T>
    {
        public T[] _items;
        public int _size;
    }

    public class FieldKinds
    {
        public int publicField;
        protected int protectedField;
        private int privateField;
        [VezodEngine.SerializeField] private int serializedField;

        public int Sum()
        {
            return publicField + protectedField + privateField + serializedField;
        }
    }

    public class WithEnumField
    {
        public Fruit fruit;
    }

    public class Holder
    {
        public System.Collections.Generic.List<int> numbers = new System.Collections.Generic.List<int>();
    }
}

// Classes without a namespace.
public class GlobalClass
{
}

namespace VezodEditor
{
    public static class EditorOnlyHelper
    {
        public static int Answer()
        {
            return 7;
        }
    }
}
