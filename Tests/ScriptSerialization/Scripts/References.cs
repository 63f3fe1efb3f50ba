using System;
using System.Collections.Generic;
using VezodEngine;

namespace Game
{
    public class References : MonoBehaviour
    {
        public GameObject go;
        public Transform tr;
        public VezodEngine.Object any;
        public GameObject[] gos;
        public List<Transform> trs;
        public int after;
    }

    // A class name of 121 characters.
    public class LongNamedEngineObjectClassWhoseNameIsExactlyOneHundredAndTwentyOneCharactersLongSoThatATypeNameNoLongerFitsInto128BytesXY : VezodEngine.Object
    {
    }

    public class LongNameReference : MonoBehaviour
    {
        public LongNamedEngineObjectClassWhoseNameIsExactlyOneHundredAndTwentyOneCharactersLongSoThatATypeNameNoLongerFitsInto128BytesXY target;
        public int after;
    }
}
