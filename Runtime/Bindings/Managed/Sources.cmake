# The hand-written C# of the engine assembly, one file per class.
set(VEZOD_ENGINE_MANAGED_SOURCES
  # Engine objects and the exception the engine throws
  ${CMAKE_CURRENT_LIST_DIR}/Core/Object.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/GameObject.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/ObjectEnums.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/Component.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/Transform.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/RectTransform.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/DrivenTransformProperties.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/Behaviour.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/MonoBehaviour.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/ScriptableObject.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/StateMachineBehaviour.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/VezodException.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/LogType.cs
  ${CMAKE_CURRENT_LIST_DIR}/Core/Application.cs
  # Player-wide services: logging, random numbers, preferences
  ${CMAKE_CURRENT_LIST_DIR}/Player/Debug.cs
  ${CMAKE_CURRENT_LIST_DIR}/Player/Random.cs
  ${CMAKE_CURRENT_LIST_DIR}/Player/PlayerPrefs.cs
  ${CMAKE_CURRENT_LIST_DIR}/Player/SystemInfoEnums.cs
  ${CMAKE_CURRENT_LIST_DIR}/Player/ApplicationEnums.cs
  # Keys, mouse, axes and the device services
  ${CMAKE_CURRENT_LIST_DIR}/Input/Input.cs
  ${CMAKE_CURRENT_LIST_DIR}/Input/InputEnums.cs
  ${CMAKE_CURRENT_LIST_DIR}/Input/InputRecords.cs
  ${CMAKE_CURRENT_LIST_DIR}/Input/KeyCode.cs
  ${CMAKE_CURRENT_LIST_DIR}/Input/CursorModes.cs
  # What the engine itself calls
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/StackTraceUtility.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/SetupCoroutine.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/AttributeHelperEngine.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/ISerializationCallbackReceiver.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/YieldInstruction.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/WaitForSeconds.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/WaitForFixedUpdate.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/WaitForEndOfFrame.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/Coroutine.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/SendMouseEvents.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/Display.cs
  ${CMAKE_CURRENT_LIST_DIR}/Scripting/CullingGroup.cs
  # Attributes
  ${CMAKE_CURRENT_LIST_DIR}/Attributes/SerializeField.cs
  ${CMAKE_CURRENT_LIST_DIR}/Attributes/HideInInspector.cs
  ${CMAKE_CURRENT_LIST_DIR}/Attributes/SerializePrivateVariables.cs
  ${CMAKE_CURRENT_LIST_DIR}/Attributes/AssemblyIsEditorAssembly.cs
  ${CMAKE_CURRENT_LIST_DIR}/Attributes/SharedBetweenAnimatorsAttribute.cs
  ${CMAKE_CURRENT_LIST_DIR}/Attributes/RequireComponent.cs
  ${CMAKE_CURRENT_LIST_DIR}/Attributes/DisallowMultipleComponent.cs
  ${CMAKE_CURRENT_LIST_DIR}/Attributes/RuntimeInitializeOnLoadMethodAttribute.cs
  ${CMAKE_CURRENT_LIST_DIR}/Serialization/FormerlySerializedAsAttribute.cs
  # Value types
  ${CMAKE_CURRENT_LIST_DIR}/Math/Vector2.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Vector3.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/ValueTypeOperators.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Vector4.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Quaternion.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Color.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Color32.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Rect.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Matrix4x4.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Bounds.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/LayerMask.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Ray.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/MathEngineCalls.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Resolution.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Keyframe.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/BoneWeight.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/GradientColorKey.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/GradientAlphaKey.cs
  ${CMAKE_CURRENT_LIST_DIR}/Math/Particle.cs
  # Assets and operations
  ${CMAKE_CURRENT_LIST_DIR}/Assets/AnimationCurve.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/Gradient.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/AsyncOperation.cs
  ${CMAKE_CURRENT_LIST_DIR}/Misc/Hash128.cs
  ${CMAKE_CURRENT_LIST_DIR}/Misc/ColorUtility.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/AssetBundleCreateRequest.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/AssetBundle.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/AssetBundleRequest.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/ResourceRequest.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/Resources.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/CacheIndex.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/WebCamDevice.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/Texture.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/Texture2D.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/TextureEnums.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/RenderTexture.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/Texture3D.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/Cubemap.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/Mesh.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/CombineInstance.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/MeshTopology.cs
  ${CMAKE_CURRENT_LIST_DIR}/Assets/Camera.cs
  # Immediate-mode GUI values held by script fields
  ${CMAKE_CURRENT_LIST_DIR}/GUI/RectOffset.cs
  ${CMAKE_CURRENT_LIST_DIR}/GUI/GUIStyle.cs
  # Physics records
  ${CMAKE_CURRENT_LIST_DIR}/Physics/Collider.cs
  ${CMAKE_CURRENT_LIST_DIR}/Physics/Rigidbody.cs
  ${CMAKE_CURRENT_LIST_DIR}/Physics/ContactPoint.cs
  ${CMAKE_CURRENT_LIST_DIR}/Physics/Collision.cs
  # Rendering, social platform, audio and director namespaces
  ${CMAKE_CURRENT_LIST_DIR}/Rendering/SphericalHarmonicsL2.cs
  ${CMAKE_CURRENT_LIST_DIR}/Rendering/RenderBuffer.cs
  ${CMAKE_CURRENT_LIST_DIR}/Rendering/MaterialPropertyBlock.cs
  ${CMAKE_CURRENT_LIST_DIR}/Rendering/Shader.cs
  ${CMAKE_CURRENT_LIST_DIR}/Rendering/Material.cs
  ${CMAKE_CURRENT_LIST_DIR}/Rendering/ShaderVariantCollection.cs
  ${CMAKE_CURRENT_LIST_DIR}/Rendering/ReflectionProbeBlendInfo.cs
  ${CMAKE_CURRENT_LIST_DIR}/Rendering/ReflectionProbe.cs
  ${CMAKE_CURRENT_LIST_DIR}/Rendering/GITextureType.cs
  ${CMAKE_CURRENT_LIST_DIR}/GameCenter/GameCenterPlatform.cs
  ${CMAKE_CURRENT_LIST_DIR}/GameCenter/GcScoreData.cs
  ${CMAKE_CURRENT_LIST_DIR}/GameCenter/GcAchievementData.cs
  ${CMAKE_CURRENT_LIST_DIR}/GameCenter/GcAchievementDescriptionData.cs
  ${CMAKE_CURRENT_LIST_DIR}/GameCenter/GcUserProfileData.cs
  ${CMAKE_CURRENT_LIST_DIR}/GameCenter/GcLeaderboard.cs
  # Terrain components (their module adds the members)
  ${CMAKE_CURRENT_LIST_DIR}/Terrain/Terrain.cs
  ${CMAKE_CURRENT_LIST_DIR}/Audio/AudioMixer.cs
  ${CMAKE_CURRENT_LIST_DIR}/Audio/AudioSettings.cs
  ${CMAKE_CURRENT_LIST_DIR}/Audio/AudioMixerGroup.cs
  ${CMAKE_CURRENT_LIST_DIR}/Audio/AudioMixerSnapshot.cs
  ${CMAKE_CURRENT_LIST_DIR}/Director/DirectorPlayer.cs
  ${CMAKE_CURRENT_LIST_DIR}/Director/Animator.cs
)
