using System;
using System.Globalization;
using System.Text;
using VezodEngine;

namespace BindingProbes
{
    // What the Animator's binding tests run as scripts: each probe takes the
    // Animator (or nothing), calls the engine the way a script does and
    // returns what it read back, exceptions as "Type:message".
    public static partial class Calls
    {
        static string N(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        public static string Hashes(object unused, object unused2)
        {
            return Animator.StringToHash(null) + " " + Animator.StringToHash("") + " " + Animator.StringToHash("Speed") + " " +
                   Animator.StringToHash("\u00e9") + " " + Animator.StringToHash("Base Layer.Idle") + " " + Animator.StringToHash("\u65e5\u672c");
        }

        // Sets by name and by hash, reads back through both forms.
        public static string Parameters(object target, object unused)
        {
            Animator animator = (Animator)target;
            animator.SetFloat("Speed", 0.75f);
            animator.SetInteger(Animator.StringToHash("Count"), 9);
            animator.SetBool("Flag", true);
            animator.SetTrigger("Go");
            StringBuilder text = new StringBuilder();
            text.Append(N(animator.GetFloat(Animator.StringToHash("Speed")))).Append(' ');
            text.Append(animator.GetInteger("Count")).Append(' ');
            text.Append(animator.GetBool(Animator.StringToHash("Flag"))).Append(' ');
            text.Append(animator.GetBool("Go")).Append(' ');
            animator.ResetTrigger(Animator.StringToHash("Go"));
            text.Append(animator.GetBool("Go")).Append(' ');
            // Failures go to the validation, never to the script.
            text.Append(N(animator.GetFloat("Missing"))).Append(' ');
            text.Append(animator.GetInteger("Speed")).Append(' ');
            text.Append(Raised(() => animator.SetFloat("Count", 2.0f))).Append(' ');
            text.Append(Raised(() => animator.SetFloat((string)null, 2.0f))).Append(' ');
            text.Append(animator.IsParameterControlledByCurve("Speed")).Append(' ');
            text.Append(animator.IsParameterControlledByCurve("Missing")).Append(' ');
            animator.SetFloat("Speed", 1.0f, 0.5f, 0.1f);
            text.Append(N(animator.GetFloat("Speed")));
            return text.ToString();
        }

        public static string ParameterList(object target, object unused)
        {
            Animator animator = (Animator)target;
            StringBuilder text = new StringBuilder();
            text.Append(animator.parameterCount);
            foreach (AnimatorControllerParameter p in animator.parameters)
                text.Append(" ").Append(p.name).Append(':').Append(p.type).Append(':').Append(N(p.defaultFloat)).Append(':').Append(p.defaultInt).Append(':').Append(p.defaultBool).Append(':').Append(p.nameHash == Animator.StringToHash(p.name));
            AnimatorControllerParameter second = animator.GetParameter(1);
            text.Append(" | ").Append(second.name);
            text.Append(" | ").Append(Raised(() => animator.GetParameter(-1)));
            text.Append(" | ").Append(Raised(() => animator.GetParameter(animator.parameterCount)));
            return text.ToString();
        }

        static string State(AnimatorStateInfo info)
        {
            return info.shortNameHash + " " + info.fullPathHash + " " + N(info.normalizedTime) + " " + N(info.length) + " " + N(info.speed) + " " + info.loop;
        }

        public static string CurrentState(object target, object unused)
        {
            Animator animator = (Animator)target;
            return State(animator.GetCurrentAnimatorStateInfo(0)) + " | " + animator.IsInTransition(0) + " " + animator.layerCount + " " + animator.GetLayerName(0) + " " +
                   animator.GetLayerIndex(animator.GetLayerName(0)) + " " + N(animator.GetLayerWeight(0)) + " " + animator.HasState(0, Animator.StringToHash("Move")) + " " +
                   animator.HasState(0, Animator.StringToHash("Nowhere"));
        }

        public static string PlayMove(object target, object unused)
        {
            Animator animator = (Animator)target;
            animator.Play("Move", 0, 0.5f);
            return "played";
        }

        public static string CrossFadeIdle(object target, object unused)
        {
            Animator animator = (Animator)target;
            animator.CrossFade(Animator.StringToHash("Idle"), 0.25f, 0, 0.0f);
            return "faded";
        }

        public static string Transition(object target, object unused)
        {
            Animator animator = (Animator)target;
            AnimatorTransitionInfo transition = animator.GetAnimatorTransitionInfo(0);
            AnimatorClipInfo[] current = animator.GetCurrentAnimatorClipInfo(0);
            AnimatorClipInfo[] next = animator.GetNextAnimatorClipInfo(0);
            string clips = current.Length + " " + next.Length;
            if (current.Length > 0)
                clips += " " + (current[0].clip != null ? current[0].clip.name : "null") + " " + N(current[0].weight);
            if (next.Length > 0)
                clips += " " + (next[0].clip != null ? next[0].clip.name : "null");
            return animator.IsInTransition(0) + " " + N(transition.normalizedTime) + " " + State(animator.GetNextAnimatorStateInfo(0)) + " | " + clips;
        }

        // Speeds and weights that are not finite numbers change nothing.
        public static string NonFinite(object target, object unused)
        {
            Animator animator = (Animator)target;
            animator.speed = 1.5f;
            animator.speed = float.NaN;
            string speed = N(animator.speed);
            animator.speed = float.PositiveInfinity;
            animator.SetLayerWeight(0, float.NegativeInfinity);
            animator.SetIKPositionWeight(AvatarIKGoal.LeftHand, float.NaN);
            animator.SetLookAtWeight(float.NaN);
            return speed + " " + N(animator.speed) + " " + N(animator.GetLayerWeight(0));
        }

        public static string Settings(object target, object unused)
        {
            Animator animator = (Animator)target;
            animator.applyRootMotion = true;
            animator.cullingMode = AnimatorCullingMode.CullCompletely;
            animator.updateMode = AnimatorUpdateMode.UnscaledTime;
            animator.logWarnings = false;
            animator.fireEvents = false;
            animator.stabilizeFeet = true;
            animator.recorderStartTime = 5.0f;
            return animator.applyRootMotion + " " + animator.cullingMode + " " + animator.updateMode + " " + animator.logWarnings + " " + animator.fireEvents + " " +
                   animator.stabilizeFeet + " " + N(animator.recorderStartTime) + " " + animator.isHuman + " " + animator.hasTransformHierarchy + " " +
                   (animator.runtimeAnimatorController != null ? animator.runtimeAnimatorController.name : "null") + " " + (animator.avatar == null) + " " +
                   animator.IsControlled(null) + " " + animator.ResolveHash(Animator.StringToHash("Move"));
        }

        // Without a controller every query comes back zero and nothing throws.
        public static string Bare(object target, object unused)
        {
            Animator animator = (Animator)target;
            return State(animator.GetCurrentAnimatorStateInfo(0)) + " " + animator.GetCurrentAnimatorStateInfo(0).tagHash + " | " + N(animator.GetFloat("Speed")) + " " +
                   animator.GetBool(7) + " " + animator.parameters.Length + " " + animator.GetCurrentAnimatorClipInfo(0).Length + " " + animator.layerCount;
        }

        // A destroyed Animator: every call raises the empty null reference,
        // except those that look at nothing.
        public static string Destroyed(object target, object unused)
        {
            Animator animator = (Animator)target;
            return Raised(() => animator.SetFloat("Speed", 1.0f)) + " | " + Raised(() => { float s = animator.speed; }) + " | " +
                   Raised(() => animator.GetCurrentAnimatorStateInfo(0)) + " | " + Raised(() => animator.Play("Idle")) + " | " +
                   Raised(() => animator.GetParameter(-1)) + " | " + Raised(() => animator.GetParameter(0)) + " | " +
                   Raised(() => animator.recorderStartTime = 1.0f) + " | " + Raised(() => animator.IsControlled(null)) + " | " +
                   Raised(() => { Vector3 p = animator.deltaPosition; }) + " | " + Raised(() => animator.GetBehaviour(null));
        }

        public static string Behaviours(object target, object unused)
        {
            Animator animator = (Animator)target;
            return Raised(() => animator.GetBehaviour(null)) + " | " + Raised(() => animator.GetBehaviours(null)) + " | " + (animator.GetBehaviour(typeof(StateMachineBehaviour)) == null) + " " +
                   animator.GetBehaviours(typeof(StateMachineBehaviour)).Length;
        }

        public static string ClipLookup(object clip, object unused)
        {
            int id = ((VezodEngine.Object)clip).GetInstanceID();
            return AnimatorClipInfoProbe.Lookup(id) + " " + AnimatorClipInfoProbe.Lookup(0);
        }
        // The human trait's vocabulary, whole, then the cases the catalogue
        // answers by rule.
        public static string HumanTables(object unused, object unused2)
        {
            string[] muscles = HumanTrait.MuscleName;
            string[] bones = HumanTrait.BoneName;
            return HumanTrait.MuscleCount + " " + muscles.Length + " " + HumanTrait.BoneCount + " " + bones.Length + "\n" + string.Join("|", muscles) + "\n" +
                   string.Join("|", bones);
        }

        public static string HumanRules(object unused, object unused2)
        {
            StringBuilder text = new StringBuilder();
            foreach (int m in new int[] { 18, 61, -1, 92 })
                text.Append(N(HumanTrait.GetMuscleDefaultMin(m))).Append('/').Append(N(HumanTrait.GetMuscleDefaultMax(m))).Append(' ');
            text.Append(HumanTrait.MuscleFromBone(7, 0)).Append(' ').Append(HumanTrait.MuscleFromBone(0, 0)).Append(' ').Append(HumanTrait.MuscleFromBone(24, 1)).Append(' ');
            text.Append(HumanTrait.MuscleFromBone(25, 1)).Append(' ').Append(HumanTrait.MuscleFromBone(24, 3)).Append(' ').Append(HumanTrait.MuscleFromBone(54, 0)).Append(' ');
            text.Append(HumanTrait.BoneFromMuscle(55)).Append(' ').Append(HumanTrait.BoneFromMuscle(91)).Append(' ').Append(HumanTrait.BoneFromMuscle(92)).Append(' ');
            text.Append(HumanTrait.GetParentBone(24)).Append(' ').Append(HumanTrait.GetParentBone(26)).Append(' ').Append(HumanTrait.GetParentBone(39)).Append(' ');
            text.Append(HumanTrait.GetParentBone(0)).Append(' ').Append(HumanTrait.GetParentBone(54)).Append(' ');
            text.Append(HumanTrait.RequiredBone(8)).Append(' ').Append(HumanTrait.RequiredBone(10)).Append(' ').Append(HumanTrait.RequiredBone(-1)).Append(' ');
            text.Append(HumanTrait.RequiredBoneCount).Append(' ').Append(HumanTrait.BoneName[24]).Append(" / ").Append(HumanTrait.MuscleName[89]).Append(' ');
            text.Append(Raised(() => HumanTrait.HasCollider(null, 0)));
            return text.ToString();
        }

        public static string AvatarQueries(object target, object unused)
        {
            Avatar avatar = (Avatar)target;
            Quaternion pre = avatar.GetPreRotation(13);
            Vector3 sign = avatar.GetLimitSign(13);
            Quaternion post = avatar.GetZYPostQ(13, Quaternion.identity, Quaternion.identity);
            return avatar.isValid + " " + avatar.isHuman + " " + N(avatar.GetAxisLength(13)) + " " + N(pre.x) + " " + N(pre.y) + " " + N(pre.z) + " " + N(pre.w) + " " +
                   N(sign.x) + " " + N(sign.y) + " " + N(sign.z) + " " + N(post.w) + " " + HumanTrait.HasCollider(avatar, 0);
        }

        public static string DestroyedAvatar(object target, object unused)
        {
            Avatar avatar = (Avatar)target;
            return Raised(() => { bool v = avatar.isValid; }) + " | " + Raised(() => avatar.GetAxisLength(0)) + " | " + Raised(() => HumanTrait.HasCollider(avatar, 0));
        }

        // A new override of the controller: clips by name and by original,
        // the lists, an unknown name.
        public static string Overrides(object target, object second)
        {
            RuntimeAnimatorController baseController = (RuntimeAnimatorController)target;
            AnimationClip replacement = (AnimationClip)second;
            AnimatorOverrideController over = new AnimatorOverrideController();
            string before = (over.runtimeAnimatorController == null) + " " + over.GetOriginalClips().Length;
            over.runtimeAnimatorController = baseController;
            AnimationClip[] originals = over.GetOriginalClips();
            over["IdleClip"] = replacement;
            StringBuilder text = new StringBuilder(before);
            text.Append(" | ").Append(over.runtimeAnimatorController.name).Append(' ').Append(baseController.animationClips.Length);
            foreach (AnimationClip clip in originals)
                text.Append(' ').Append(clip.name);
            text.Append(" | ").Append(over["IdleClip"].name).Append(' ').Append(over[originals[1]].name);
            text.Append(' ').Append(over["Nowhere"] == null);
            over[originals[1]] = replacement;
            AnimationClip[] overrides = over.GetOverrideClips();
            text.Append(" | ").Append(overrides.Length);
            foreach (AnimationClip clip in overrides)
                text.Append(' ').Append(clip == null ? "null" : clip.name);
            foreach (AnimationClip clip in over.animationClips)
                text.Append(' ').Append(clip.name);
            over[originals[0]] = null;
            text.Append(" | ").Append(over["IdleClip"].name);
            return text.ToString();
        }

        // The description comes as text: "human:bone;..." pairs "Human=Transform",
        // then "|" and the skeleton's "name,x,y,z" entries.
        static HumanDescription ParseDescription(string text)
        {
            string[] parts = text.Split('|');
            HumanDescription description = new HumanDescription();
            string[] pairs = parts[0].Length > 0 ? parts[0].Split(';') : new string[0];
            description.human = new HumanBone[pairs.Length];
            for (int i = 0; i < pairs.Length; ++i)
            {
                string[] names = pairs[i].Split('=');
                description.human[i].humanName = names[0];
                description.human[i].boneName = names[1];
                description.human[i].limit.useDefaultValues = true;
            }
            string[] bones = parts.Length > 1 && parts[1].Length > 0 ? parts[1].Split(';') : new string[0];
            description.skeleton = new SkeletonBone[bones.Length];
            for (int i = 0; i < bones.Length; ++i)
            {
                string[] f = bones[i].Split(',');
                description.skeleton[i].name = f[0];
                description.skeleton[i].position = new Vector3(float.Parse(f[1], CultureInfo.InvariantCulture), float.Parse(f[2], CultureInfo.InvariantCulture),
                                                               float.Parse(f[3], CultureInfo.InvariantCulture));
                description.skeleton[i].rotation = Quaternion.identity;
                description.skeleton[i].scale = new Vector3(1, 1, 1);
            }
            description.upperArmTwist = 0.5f;
            description.lowerArmTwist = 0.5f;
            description.upperLegTwist = 0.5f;
            description.lowerLegTwist = 0.5f;
            description.armStretch = 0.05f;
            description.legStretch = 0.05f;
            return description;
        }

        public static string BuildHuman(object root, object text)
        {
            Avatar avatar = AvatarBuilder.BuildHumanAvatar((GameObject)root, ParseDescription((string)text));
            return avatar == null ? "null" : avatar.isValid + " " + avatar.isHuman + " " + avatar.GetInstanceID();
        }

        public static string BuildGeneric(object root, object rootMotion)
        {
            Avatar avatar = AvatarBuilder.BuildGenericAvatar((GameObject)root, (string)rootMotion);
            return avatar == null ? "null" : avatar.isValid + " " + avatar.isHuman + " " + avatar.GetInstanceID();
        }

        public static string BuildWithoutObject(object unused, object unused2)
        {
            return Raised(() => AvatarBuilder.BuildGenericAvatar(null, "Hip")) + " | " +
                   Raised(() => AvatarBuilder.BuildHumanAvatar(null, new HumanDescription()));
        }

        public static string Optimize(object root, object unused)
        {
            GameObject go = (GameObject)root;
            AnimatorUtility.OptimizeTransformHierarchy(go, new string[] { "Hips/Leg", null });
            string after = go.transform.childCount.ToString();
            AnimatorUtility.DeoptimizeTransformHierarchy(go);
            return after + " " + go.transform.childCount + " | " + Raised(() => AnimatorUtility.OptimizeTransformHierarchy(null, null)) + " | " +
                   Raised(() => AnimatorUtility.DeoptimizeTransformHierarchy(null));
        }

        public static string ClipPlayables(object clip, object unused)
        {
            VezodEngine.Experimental.Director.AnimationClipPlayable playable = new VezodEngine.Experimental.Director.AnimationClipPlayable((AnimationClip)clip);
            string text = playable.clip.name + " " + N(playable.speed);
            playable.speed = -1.0f;
            playable.speed = float.NaN;
            text += " " + N(playable.speed);
            VezodEngine.Experimental.Director.AnimationClipPlayable empty = new VezodEngine.Experimental.Director.AnimationClipPlayable(null);
            text += " " + (empty.clip == null);
            VezodEngine.Experimental.Director.AnimationMixerPlayable mixer = new VezodEngine.Experimental.Director.AnimationMixerPlayable();
            VezodEngine.Experimental.Director.AnimationPlayable plain = new VezodEngine.Experimental.Director.AnimationPlayable();
            text += " " + mixer.inputCount + " " + plain.outputCount;
            playable.Dispose();
            text += " | " + Raised(() => { float s = playable.speed; }) + " " + Raised(() => { AnimationClip c = playable.clip; });
            empty.Dispose();
            mixer.Dispose();
            plain.Dispose();
            return text;
        }

        public static string ControllerPlayable(object controller, object unused)
        {
            VezodEngine.Experimental.Director.AnimatorControllerPlayable playable =
                new VezodEngine.Experimental.Director.AnimatorControllerPlayable((RuntimeAnimatorController)controller);
            StringBuilder text = new StringBuilder();
            text.Append(playable.animatorController.name).Append(' ').Append(playable.layerCount).Append(' ').Append(playable.GetLayerIndex(playable.GetLayerName(0))).Append(' ');
            text.Append(playable.parameterCount).Append(' ').Append(playable.GetParameter(2).name).Append(' ');
            text.Append(playable.HasState(0, Animator.StringToHash("Move"))).Append(' ').Append(VezodEngine.Experimental.Director.AnimatorControllerPlayable.StringToHash("\u00e9") == Animator.StringToHash("\u00e9")).Append(' ');
            playable.SetFloat("Speed", 0.5f);
            playable.SetInteger(Animator.StringToHash("Count"), 4);
            playable.SetBool("Flag", true);
            text.Append(N(playable.GetFloat(Animator.StringToHash("Speed")))).Append(' ').Append(playable.GetInteger("Count")).Append(' ').Append(playable.GetBool("Flag")).Append(' ');
            text.Append(N(playable.GetFloat("Missing"))).Append(' ').Append(Raised(() => playable.SetInteger("Speed", 3))).Append(' ');
            text.Append(playable.IsParameterControlledByCurve("Speed")).Append(' ');
            text.Append(Raised(() => playable.GetParameter(-1))).Append(' ').Append(Raised(() => playable.GetParameter(4))).Append(' ');
            text.Append(playable.ResolveHash(Animator.StringToHash("Move"))).Append(' ').Append(playable.GetCurrentAnimatorClipInfo(0).Length).Append(' ');
            text.Append(playable.GetNextAnimatorStateInfo(0).shortNameHash).Append(' ').Append(N(playable.GetLayerWeight(0)));
            playable.SetLayerWeight(0, float.NaN);
            text.Append(' ').Append(N(playable.GetLayerWeight(0)));
            playable.Dispose();
            text.Append(" | ").Append(Raised(() => { int c = playable.layerCount; })).Append(' ').Append(Raised(() => playable.SetFloat("Speed", 1.0f)));
            text.Append(' ').Append(Raised(() => playable.GetParameter(-1)));
            return text.ToString();
        }
    }

    static class AnimatorClipInfoProbe
    {
        public static string Lookup(int id)
        {
            VezodEngine.Object found = AnimatorClipInfo.ClipInstanceToScriptingObject(id);
            return found == null ? "null" : found.name;
        }
    }
}
