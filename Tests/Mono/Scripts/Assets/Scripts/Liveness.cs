namespace Game
{
    public class Marker
    {
        public int id;

        public Marker(int id)
        {
            this.id = id;
        }
    }

    public struct MarkerPair
    {
        public Marker first;
        public int count;
        public Marker second;
    }

    // Markers reached every way the walk must follow: a field, an object array, a
    // struct field, an array of structs, a chain with a cycle.
    public class Graph
    {
        public Marker direct;
        public object[] objects;
        public MarkerPair pair;
        public MarkerPair[] pairs;
        public Graph next;
        public int[] numbers;

        public static Marker s_Static;
        [System.ThreadStatic] public static Marker s_ThreadStatic;

        public static Graph Build()
        {
            Graph root = new Graph();
            root.direct = new Marker(1);
            root.objects = new object[] { new Marker(2), "text", null };
            root.pair = new MarkerPair { first = new Marker(3), second = new Marker(4) };
            root.pairs = new MarkerPair[] { new MarkerPair { first = new Marker(5) } };
            root.next = new Graph();
            root.next.direct = new Marker(6);
            root.next.next = root;
            root.numbers = new int[] { 7, 8 };
            return root;
        }

        public static void SetStatics()
        {
            s_Static = new Marker(100);
            s_ThreadStatic = new Marker(200);
        }
    }
}
