// The demo's GI room as the player shows it, headless: the room's screenshot
// against a rendering of the room lit by a dense solve of the GI data the
// builder wrote (its form factors and sample points, the materials' albedo,
// the lamp's linearised colour and falloff, all worked out here), the log's
// floor texels against the same solve, and the screenshot under the GI debug
// overlay, whose corner panel shows the system's albedo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "External/Enlighten/EnlightenData.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Tests/GI/DemoGIRoomDescription.h"
#include "Tests/Platform/Player/PlayerPictures.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"

namespace giroomtest
{
using Picture = RgbPicture;

template<class T>
std::unique_ptr<T> ReadPiece(const std::string& path, T* (*read)(Geo::IGeoStream&, uint32_t))
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Geo::MemoryStream stream(bytes.data(), bytes.size());
    return std::unique_ptr<T>(file ? read(stream, 0) : nullptr);
}

// The sRGB curve realtime GI applies to colours.
double ToLinear(double v) { return v <= 0.04045 ? v / 12.92 : v < 1.0 ? std::pow((v + 0.055) / 1.055, 2.4) : std::pow(v, 2.2); }

// A light's falloff at s = distance / range: 1 / (1 + 25 s^2), faded to 0
// from s^2 = 0.64 to 1, sampled by the runtime at 16 fractions of the range
// (zero at the first two) and interpolated linearly between them.
double Falloff(double s)
{
    const double at[16] = {0.0, 0.0625, 0.125, 0.1875, 0.25, 0.3125, 0.375, 0.4375, 0.5, 0.5625, 0.625, 0.6875, 0.75, 0.8125, 0.875, 1.0};
    auto curve = [](double x) {
        const double a = 1.0 / (1.0 + 25.0 * x);
        return x < 0.64 ? a : x > 1.0 ? 0.0 : a * ((x - 0.64) / -0.36 + 1.0);
    };
    double table[16];
    for (int i = 0; i < 16; ++i)
        table[i] = i < 2 ? 0.0 : i < 15 ? curve(at[i] * at[i]) : 0.0;
    if (s >= 1.0)
        return 0.0;
    int i = 0;
    while (i < 14 && at[i + 1] < s)
        ++i;
    return table[i] + (table[i + 1] - table[i]) * (s - at[i]) / (at[i + 1] - at[i]);
}

// RGBM of range 5 as the output texels hold it, decoded again.
void EncodedIrradiance(const double in[3], double out[3])
{
    const double m = std::min(1.0, std::max(0.0, std::max(std::max(in[0], in[1]), in[2]) / 5.0));
    const int a = int(std::ceil(m * 255.0));
    for (int k = 0; k < 3; ++k)
        out[k] = a <= 0 ? 0.0 : std::floor(std::min(255.0, in[k] / (a / 255.0 * 5.0) * 255.0 + 0.5)) / 255.0 * (a / 255.0 * 5.0);
}

struct Vec3
{
    double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Of(const Vector3f& v) { return {v.x, v.y, v.z}; }

// The GI room, its stored data and the dense solve, from the demo's data.
struct Room
{
    DemoGIRoomDescription description;
    std::unique_ptr<Enlighten::RadSystemCore> core;
    std::unique_ptr<Enlighten::InputWorkspace> workspace;
    std::unique_ptr<Enlighten::TextureAlbedoWorkspaceMaterialData> albedoWorkspace;
    std::vector<double> clusterAlbedo, irradiance;
    std::vector<int> clusterQuad;
};

void LoadRoom(const std::string& data, Room& room)
{
    std::string error;
    const std::string golden = VEZOD_DEMO_GOLDEN_LOG;
    ASSERT_TRUE(ReadDemoGIRoom(golden.substr(0, golden.rfind('/')) + "/DemoGame.txt", room.description, error)) << error;
    const std::string digits = Hash128ToString(DemoGIRadiositySystemHash(room.description.systems[0].name));
    const std::string base = data + "/GI/mainData/" + digits.substr(0, 2) + "/" + digits;
    room.core = ReadPiece(base + ".rsc.sse", &Enlighten::ReadRadSystemCore);
    room.workspace = ReadPiece(base + ".iws.sse", &Enlighten::ReadInputWorkspace);
    room.albedoWorkspace = ReadPiece(base + ".taw", &Enlighten::ReadTextureAlbedoWorkspaceMaterialData);
    ASSERT_TRUE(room.core && room.workspace && room.albedoWorkspace) << base;
    // Clusters lie on the rectangles in the order described, row by row.
    for (size_t q = 0; q < room.description.quads.size(); ++q)
        for (int c = 0; c < room.description.quads[q].clustersU * room.description.quads[q].clustersV; ++c)
            room.clusterQuad.push_back(int(q));
    ASSERT_EQ(int(room.clusterQuad.size()), room.core->numClusters);
    // The meta pass draws the tint (white texture, no boost), limited to 0.97, as bytes.
    for (int c = 0; c < room.core->numClusters; ++c)
    {
        const ColorRGBAf tint = room.description.materialColors[room.description.quads[size_t(room.clusterQuad[size_t(c)])].material];
        for (float v : {tint.r, tint.g, tint.b})
            room.clusterAlbedo.push_back(std::lround(std::min(v, 0.97f) * 255.0f) / 255.0);
    }
    const LightSpec& lamp = room.description.lamp;
    const Vector3f& at = room.description.lampPosition;
    DensePointLight light = {{at.x, at.y, at.z},
                             {float(ToLinear(lamp.color.r * lamp.intensity)), float(ToLinear(lamp.color.g * lamp.intensity)),
                              float(ToLinear(lamp.color.b * lamp.intensity))},
                             lamp.range};
    room.irradiance = DenseIrradiance(*room.core, *room.workspace, room.clusterAlbedo, light, &Falloff, room.description.indirectScale);
}
}  // namespace giroomtest

using namespace giroomtest;

// The room's screenshot: every pixel well inside one cluster of one of the
// room's rectangles shows that rectangle's tint times the exposure times the
// cluster's converged irradiance (as its RGBM texel holds it); the log's
// floor texels are the same solve's.
TEST(DemoGIRoom, TheRoomsScreenshotMatchesADenseSolveOfItsData)
{
    const DemoPictureRun& run = SharedDemoPictureRun();
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    Room room;
    LoadRoom(run.data, room);
    if (HasFatalFailure())
        return;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.output, match, std::regex("\nGI camera: the GI room alone, frame [0-9]+, into shot-gi\\.png\n"))) << run.output;
    ASSERT_TRUE(std::regex_search(run.output, match,
                                  std::regex("Demo: realtime GI settled after [0-9]+ updates: the floor beside the red wall gets \\(([0-9.]+), ([0-9.]+), "
                                             "([0-9.]+)\\), the far floor \\(([0-9.]+), ([0-9.]+), ([0-9.]+)\\); the near one is redder: True")))
        << run.output;
    // The floor's clusters (0, 3) and (5, 3), printed to three decimals.
    const DemoGIQuad& floor = room.description.quads[0];
    for (int side = 0; side < 2; ++side)
    {
        const int cluster = 3 * floor.clustersU + (side == 0 ? 0 : floor.clustersU - 1);
        double texel[3];
        EncodedIrradiance(&room.irradiance[size_t(cluster) * 3], texel);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(std::stod(match[1 + side * 3 + k]), texel[k], 0.0015) << "side " << side << " channel " << k;
    }

    Picture shot;
    ASSERT_TRUE(ReadRgbPng(run.data + "/shot-gi.png", shot));
    ASSERT_EQ(shot.width, 320);
    // The room's camera: at its position, turned about x then y, the
    // vertical field of view given, looking along +z before it turns.
    const DemoGIRoomDescription& d = room.description;
    const double pitch = d.eyeEuler.x * M_PI / 180.0, yaw = d.eyeEuler.y * M_PI / 180.0;
    auto turn = [&](Vec3 v) {
        const Vec3 p = {v.x, v.y * std::cos(pitch) - v.z * std::sin(pitch), v.y * std::sin(pitch) + v.z * std::cos(pitch)};
        return Vec3{p.x * std::cos(yaw) + p.z * std::sin(yaw), p.y, -p.x * std::sin(yaw) + p.z * std::cos(yaw)};
    };
    const Vec3 eye = Of(d.eyePosition), forward = turn({0, 0, 1}), right = turn({1, 0, 0}), up = turn({0, 1, 0});
    const double tanHalf = std::tan(d.eyeFov * 0.5 * M_PI / 180.0), aspect = double(shot.width) / shot.height;
    int sampled = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
        {
            const Vec3 ray = forward + right * (((x + 0.5) / shot.width * 2.0 - 1.0) * tanHalf * aspect) +
                           up * ((1.0 - (y + 0.5) / shot.height * 2.0) * tanHalf);
            // The nearest rectangle the ray meets, and where on it.
            double best = 1e9, bestS = 0, bestT = 0;
            int hit = -1;
            for (size_t q = 0; q < d.quads.size(); ++q)
            {
                const Vec3 o = Of(d.quads[q].corner) + Of(d.positions[q]), u = Of(d.quads[q].edgeU), v = Of(d.quads[q].edgeV);
                const Vec3 n = Cross(u, v);
                const double denom = Dot(n, ray);
                if (std::fabs(denom) < 1e-12)
                    continue;
                const double t = Dot(n, o - eye) / denom;
                if (t <= 0.05 || t >= best)
                    continue;
                const Vec3 p = eye + ray * t - o;
                const double s = Dot(p, u) / Dot(u, u), r = Dot(p, v) / Dot(v, v);
                if (s < 0 || s > 1 || r < 0 || r > 1)
                    continue;
                best = t;
                hit = int(q);
                bestS = s;
                bestT = r;
            }
            if (hit < 0)
                continue;
            const DemoGIQuad& q = d.quads[size_t(hit)];
            const double cu = bestS * q.clustersU, cv = bestT * q.clustersV;
            // Clear of the clusters' edges by a fifth of a cluster, and of the
            // pixel's own footprint there.
            const double du = cu - std::floor(cu), dv = cv - std::floor(cv);
            if (du < 0.2 || du > 0.8 || dv < 0.2 || dv > 0.8)
                continue;
            int cluster = int(std::floor(cv)) * q.clustersU + int(std::floor(cu));
            for (int before = 0; before < hit; ++before)
                cluster += d.quads[size_t(before)].clustersU * d.quads[size_t(before)].clustersV;
            double texel[3];
            EncodedIrradiance(&room.irradiance[size_t(cluster) * 3], texel);
            const ColorRGBAf tint = d.materialColors.at(q.material);
            const double exposure = d.materialExposures.count(q.material) ? d.materialExposures.at(q.material) : 1.0;
            const double expected[3] = {tint.r * exposure * texel[0], tint.g * exposure * texel[1], tint.b * exposure * texel[2]};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(int(shot.At(x, y)[k]), std::lround(std::min(1.0, expected[k]) * 255.0), 3)
                    << "pixel " << x << "," << y << " on " << q.object << " cluster " << cluster << " channel " << k;
            ++sampled;
        }
    EXPECT_GT(sampled, 20000);
}

// The room under the GI debug overlay showing its system's albedo: the
// panel fills the screen's height at the bottom left, framed in white, and
// each albedo texel of the rectangles shows its tint.
TEST(DemoGIRoom, TheOverlayPanelShowsTheSystemsAlbedo)
{
    const DemoPictureRun& run = SharedDemoPictureRun();
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    Room room;
    LoadRoom(run.data, room);
    if (HasFatalFailure())
        return;
    ASSERT_NE(run.output.find("GI camera: the GI room with its system's albedo, frame "), std::string::npos) << run.output;
    Picture shot;
    ASSERT_TRUE(ReadRgbPng(run.data + "/shot-gi-albedo.png", shot));
    const int tw = room.albedoWorkspace->width, th = room.albedoWorkspace->height;
    // The panel for a 320 x 240 screen: the texture's height over width
    // times the usable width, or the usable height when that is less.
    const float r = float(th) / float(tw);
    const int h = std::min(int(float(int(320 - 10 + 0.5f)) * r), int(240 - 10 + 0.5f));
    const int w = int(float(h) / r);
    const int top = shot.height - 5 - h;  // rows of the picture count down
    const uint8_t* frame = shot.At(4, shot.height - 5);
    EXPECT_EQ(frame[0] + frame[1] + frame[2], 3 * 255) << "the frame's bottom left";
    const uint8_t* rightFrame = shot.At(5 + w, top + h / 2);
    EXPECT_EQ(rightFrame[0] + rightFrame[1] + rightFrame[2], 3 * 255) << "the frame's right side";
    int checked = 0;
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx)
        {
            const int cluster = room.albedoWorkspace->texelCluster[size_t(ty) * tw + tx];
            // The floor's UV layout is drawn over its rows; the rows between
            // rectangles hold what the rectangles' outlines spilt into them.
            if (cluster < 0 || room.clusterQuad[size_t(cluster)] == 0)
                continue;
            // The panel's first row shows the texture's first row.
            const int px = 5 + int((tx + 0.5) * w / tw), py = top + int((ty + 0.5) * h / th);
            const uint8_t* p = shot.At(px, py);
            int expected[3];
            for (int k = 0; k < 3; ++k)
                expected[k] = int(std::lround(room.clusterAlbedo[size_t(cluster) * 3 + k] * 255.0));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(int(p[k]), expected[k], 2) << "texel " << tx << "," << ty << " at " << px << "," << py << " channel " << k;
            ++checked;
        }
    EXPECT_GT(checked, 400);
}
