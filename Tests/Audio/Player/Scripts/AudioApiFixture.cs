using System;
using System.IO;
using VezodEngine;
using VezodEngine.Audio;

// The audio, mixer and webcam scripting API in the player: microphones and a
// recording from the disk driver's input file, playback of the recording, the
// properties of a source, its filters, a reverb zone and mixers, the data taps
// against a DFT in double, a delayed play, and a fake webcam. Every line
// starts with "Api:".
namespace Fixture
{
    public class ApiProbe : MonoBehaviour
    {
        int m_Step;
        int m_Frames;
        float m_Until;
        AudioSource m_Source;
        AudioClip m_Recording;
        WebCamTexture m_Cam;
        int m_CamUpdates;
        AudioSource m_Delayed;
        double m_DelayedFrom;
        bool m_SilentBefore;

        static void Log(string text)
        {
            Console.WriteLine("Api: " + text);
        }

        static string Caught(Action action)
        {
            try
            {
                action();
                return "no exception";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        void Start()
        {
            m_Source = GetComponent<AudioSource>();
            string[] devices = Microphone.devices;
            Log("microphones " + devices.Length + ", first '" + (devices.Length > 0 ? devices[0] : "") + "'");
            m_Recording = Microphone.Start(null, false, 1, 48000);
            Log("recording " + (m_Recording != null) + ", named " + (m_Recording != null ? m_Recording.name : "-") + ", " +
                (m_Recording != null ? m_Recording.samples : 0) + " samples, " + (m_Recording != null ? m_Recording.channels : 0) + " channel");
            Log("a recording of no length: " + (Microphone.Start("", false, 0, 48000) == null));
            Movie();
        }

        void Movie()
        {
            MovieTexture movie = Resources.Load("Movies/Bars") as MovieTexture;
            if (movie == null)
            {
                Log("no movie");
                return;
            }
            Log("movie duration " + movie.duration.ToString("F2") + ", loop " + movie.loop + ", ready " + movie.isReadyToPlay + ", sound " +
                (movie.audioClip != null ? movie.audioClip.name : "none"));
            movie.loop = true;
            movie.Play();
            Log("movie playing " + movie.isPlaying + ", loop " + movie.loop);
            movie.Pause();
            movie.Stop();
            Log("movie stopped, playing " + movie.isPlaying);
        }

        void Update()
        {
            ++m_Frames;
            if (m_Step == 0 && !Microphone.IsRecording(null))
            {
                m_Step = 1;
                CompareRecording();
                m_Source.clip = m_Recording;
                m_Source.Play();
                Log("playing the recording: " + m_Source.isPlaying);
                Properties();
                Mixers();
                m_Step = 1;
                m_Until = Time.realtimeSinceStartup + 0.3f;
            }
            else if (m_Step == 1 && Time.realtimeSinceStartup > m_Until)
            {
                m_Step = 10;
                StartTone();
                m_Until = Time.realtimeSinceStartup + 0.3f;
            }
            else if (m_Step == 10 && Time.realtimeSinceStartup > m_Until)
            {
                Taps();
                StartDelayed();
                m_Step = 11;
            }
            else if (m_Step == 11)
            {
                if (WatchDelayed())
                {
                    StartWebcam();
                    m_Step = 2;
                    m_Until = Time.realtimeSinceStartup + 10.0f;
                }
            }
            else if (m_Step == 2)
            {
                if (m_Cam.didUpdateThisFrame)
                    ++m_CamUpdates;
                if (m_CamUpdates >= 2)
                {
                    Color32[] pixels = m_Cam.GetPixels32();
                    bool opaque = true, rising = true;
                    for (int i = 0; i < pixels.Length; ++i)
                        opaque &= pixels[i].a == 255;
                    for (int y = 0; y < m_Cam.height; ++y)
                    {
                        int dark = 0;
                        for (int x = 1; x < m_Cam.width; ++x)
                            if (pixels[y * m_Cam.width + x].g + 8 < pixels[y * m_Cam.width + x - 1].g)
                                ++dark;
                        rising &= dark <= 1;
                    }
                    Log("webcam frame " + m_Cam.width + " x " + m_Cam.height + ", " + pixels.Length + " pixels, opaque " + opaque +
                        ", brighter to the right but for the pattern's wrap " + rising);
                    Log("a wrong colour array: " + (m_Cam.GetPixels32(new Color32[5]) == null));
                    Log("a block of -3 x -3: " + m_Cam.GetPixels(0, 0, -3, -3).Length);
                    m_Cam.Stop();
                    Log("stopped, playing " + m_Cam.isPlaying);
                    QuitPlayer();
                }
                else if (Time.realtimeSinceStartup > m_Until)
                {
                    Log("the webcam delivered no frames");
                    QuitPlayer();
                }
            }
        }

        void StartWebcam()
        {
            m_Cam = new WebCamTexture("Fake Cam", 640, 480, 30);
            Log("webcam device '" + m_Cam.deviceName + "', devices " + WebCamTexture.devices.Length + ", first '" + WebCamTexture.devices[0].name + "'");
            Log("before Play, 16 x 16: " + m_Cam.GetPixels32().Length);
            WebCamTexture plain = new WebCamTexture();
            Log("a texture made without a name uses '" + plain.deviceName + "'");
            plain.deviceName = "";
            plain.requestedFPS = 29.97f;
            Log("an emptied name reads '" + plain.deviceName + "', requested rate " + plain.requestedFPS + ", playing " + plain.isPlaying);
            WebCamTexture missing = new WebCamTexture("No Such Cam");
            missing.Play();
            Color none = missing.GetPixel(0, 0);
            Log("a missing camera plays " + missing.isPlaying + ", reads " + none.r + " " + none.g + " " + none.b + " " + none.a);
            missing.Stop();
            m_Cam.Play();
            Log("playing " + m_Cam.isPlaying);
        }

        // A 2D source of the looping tone played with a delay of half a
        // second: its voice is still at its first sample whenever the audio
        // clock reads less than half a second after the call (the position is
        // read first: a voice that has started started before the clock was
        // read), and it plays once that time is past.
        void StartDelayed()
        {
            m_Delayed = GameObject.Find("Other").GetComponent<AudioSource>();
            m_DelayedFrom = AudioSettings.dspTime;
            m_Delayed.PlayDelayed(0.5f);
            m_SilentBefore = true;
        }

        bool WatchDelayed()
        {
            int position = m_Delayed.timeSamples;
            double now = AudioSettings.dspTime;
            if (now < m_DelayedFrom + 0.5 && position != 0)
                m_SilentBefore = false;
            bool sounding = position != 0;
            if (!sounding && now < m_DelayedFrom + 5.0)
                return false;
            Log("PlayDelayed(0.5): silent for the first half second " + m_SilentBefore + ", then playing " + sounding);
            m_Delayed.Stop();
            return true;
        }

        void QuitPlayer()
        {
            m_Step = 3;
            Log("done");
            Application.Quit();
        }

        void CompareRecording()
        {
            string path = Environment.GetEnvironmentVariable("SDL_DISKAUDIOFILEIN");
            byte[] bytes = File.ReadAllBytes(path);
            float[] recorded = new float[m_Recording.samples];
            bool read = m_Recording.GetData(recorded, 0);
            int differ = 0;
            for (int i = 0; i < recorded.Length; ++i)
                if (recorded[i] != BitConverter.ToSingle(bytes, i * 4))
                    ++differ;
            Log("recorded one second, read " + read + ", samples differing from the input file " + differ + ", position " + Microphone.GetPosition(null));
        }

        void Properties()
        {
            AudioEchoFilter echo = gameObject.AddComponent<AudioEchoFilter>();
            echo.delay = 500.7f;
            Log("echo delay 500.7 reads " + echo.delay);
            echo.delay = -1.0f;
            // All 32 bits set: 4294967295, which a float shows as 2^32.
            Log("echo delay -1 reads " + ((double)echo.delay).ToString("R"));
            AudioReverbZone zone = GetComponent<AudioReverbZone>();
            zone.reflectionsDelay = 0.25f;
            Log("zone reflections delay 0.25 reads " + zone.reflectionsDelay);
            zone.reflectionsDelay = 0.5f;
            Log("zone reflections delay 0.5 reads " + zone.reflectionsDelay);
            AudioLowPassFilter lowpass = GetComponent<AudioLowPassFilter>();
            lowpass.cutoffFrequency = 3000.0f;
            Log("low-pass cutoff reads " + lowpass.cutoffFrequency);
            m_Source.pitch = float.NaN;
            m_Source.pitch = float.PositiveInfinity;
            Log("pitch after NaN and infinity " + m_Source.pitch);
            m_Source.volume = 2.0f;
            Log("volume 2 reads " + m_Source.volume);
            m_Source.PlayOneShot(null, 1.0f);
            m_Source.SetCustomCurve((AudioSourceCurveType)7, new AnimationCurve());
            Log("custom curve of type 7 is null: " + (m_Source.GetCustomCurve((AudioSourceCurveType)7) == null));

            AudioClip stereo = AudioClip.Create("Stereo", 4, 2, 48000, false);
            bool set = stereo.SetData(new float[] {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 0);
            float[] back = new float[8];
            stereo.GetData(back, 0);
            Log("SetData of 5 floats on 2 channels " + set + ": " + back[0] + " " + back[1] + " " + back[2] + " " + back[3] + " " + back[4]);
            Log("SetData at the sample count: " + Caught(() => stereo.SetData(new float[] {1.0f}, 4)));
            Log("SetData of nothing: " + Caught(() => stereo.SetData(new float[0], 0)));
            Log("load state of a made clip " + stereo.loadState);
            Log("output data of channel 2: " + Caught(() => AudioListener.GetOutputData(new float[256], 2)));
            Log("a null source's pitch: " + Caught(() => ((AudioSource)null).pitch = float.NaN));
            Log("a null source's volume: " + Caught(() => ((AudioSource)null).volume = 1.0f));
        }

        void Mixers()
        {
            AudioMixer mixer = m_Source.outputAudioMixerGroup.audioMixer;
            AudioMixerSnapshot dry = mixer.FindSnapshot("Dry"), wet = mixer.FindSnapshot("Wet");
            AudioMixerGroup[] groups = mixer.FindMatchingGroups("Voice");
            Log("mixer " + mixer.name + ", snapshots " + dry.name + " and " + wet.name + ", groups matching Voice " + groups.Length);
            AudioMixer other = GameObject.Find("Other").GetComponent<AudioSource>().outputAudioMixerGroup.audioMixer;
            AudioMixerSnapshot foreign = other.FindSnapshot("Calm");
            Log("three weights for two snapshots: " + Caught(() => mixer.TransitionToSnapshots(new AudioMixerSnapshot[] {dry, wet}, new float[] {0.5f, 0.3f, 0.2f}, 0.0f)));
            Log("a foreign snapshot and three weights: " +
                Caught(() => mixer.TransitionToSnapshots(new AudioMixerSnapshot[] {dry, foreign}, new float[] {0.5f, 0.3f, 0.2f}, 0.0f)));
            Log("a null snapshot: " + Caught(() => mixer.TransitionToSnapshots(new AudioMixerSnapshot[] {null}, new float[] {1.0f}, 0.0f)));
            mixer.TransitionToSnapshots(new AudioMixerSnapshot[] {dry, wet}, new float[] {0.25f, 0.75f}, 0.0f);
            wet.TransitionTo(0.0f);
            Log("snapshot's mixer " + wet.audioMixer.name + ", group's mixer " + groups[0].audioMixer.name);
        }

        void StartTone()
        {
            // A looping 1500 Hz tone (32 samples a period) on a 2D source: its
            // spectrum does not depend on when it is read.
            AudioClip tone = AudioClip.Create("Tone", 4800, 1, 48000, false);
            float[] samples = new float[4800];
            for (int i = 0; i < samples.Length; ++i)
                samples[i] = 0.5f * (float)Math.Sin(2.0 * Math.PI * i / 32.0);
            tone.SetData(samples, 0);
            AudioSource source = GameObject.Find("Other").GetComponent<AudioSource>();
            source.clip = tone;
            source.loop = true;
            source.spatialBlend = 0.0f;
            source.Play();
        }

        void Taps()
        {
            AudioSource source = GameObject.Find("Other").GetComponent<AudioSource>();
            float[] wave = source.GetOutputData(2048, 0);
            float[] spectrum = source.GetSpectrumData(1024, 0, FFTWindow.Rectangular);
            double worst = 0.0;
            int peak = 0;
            for (int k = 0; k < 1024; ++k)
            {
                double re = 0.0, im = 0.0;
                for (int n = 0; n < 2048; ++n)
                {
                    re += wave[n] * Math.Cos(2.0 * Math.PI * k * n / 2048.0);
                    im -= wave[n] * Math.Sin(2.0 * Math.PI * k * n / 2048.0);
                }
                double magnitude = 2.0 * Math.Sqrt(re * re + im * im) / 2048.0;
                worst = Math.Max(worst, Math.Abs(magnitude - spectrum[k]));
                if (spectrum[k] > spectrum[peak])
                    peak = k;
            }
            Log("spectrum peak in bin " + peak + ", against a direct DFT within 1e-4: " + (worst < 1e-4));
            source.Stop();
            Log("dspTime positive: " + (AudioSettings.dspTime > 0.0) + ", output rate " + AudioSettings.outputSampleRate);
            AudioConfiguration config = AudioSettings.GetConfiguration();
            Log("configuration: speaker mode " + config.speakerMode + ", real voices " + config.numRealVoices);
        }
    }
}
