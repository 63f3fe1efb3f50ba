// The GI tools run as their users run them: vezod-gi-precompute over the
// fixture scene, then vezod-gi-dump over what it wrote. The dump's converged
// mean irradiance must be a dense solve's (Eigen) of the clusters read back
// from the files, under the light the dump says it used, which is worked out
// here from the files too.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdio>
#include <string>

#include "External/Enlighten/EnlightenSolver.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Tests/Support/BuildPaths.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
std::string RunTool(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
    {
        status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    status = pclose(pipe);
    return out;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }
}  // namespace

TEST(GITools, TheDumpsConvergedIrradianceIsADenseSolveOfThePrecomputedFiles)
{
    TemporaryFolder folder("gi-tools");
    const std::string gi = folder.Path("GI");
    int status = 0;
    const std::string listing = RunTool(Quoted(VEZOD_GI_PRECOMPUTE_TOOL) + " --system Room --cluster-size 0.5 " +
                                            Quoted(VEZOD_GI_PRECOMPUTE_SCENE) + " " + Quoted(gi),
                                        status);
    ASSERT_EQ(status, 0) << listing;
    const size_t at = listing.find(", data ");
    ASSERT_NE(at, std::string::npos) << listing;
    const Hash128 hash = StringToHash128(listing.substr(at + 7, 32));
    const std::string dump = RunTool(Quoted(VEZOD_GI_DUMP_TOOL) + " --workers 2 " + Quoted(gi), status);
    ASSERT_EQ(status, 0) << dump;
    ASSERT_NE(dump.find("log: Setting up 2 worker threads for Enlighten."), std::string::npos) << dump;
    ASSERT_NE(dump.find("Converged after"), std::string::npos) << dump;
    float light[7], mean[3];
    ASSERT_EQ(sscanf(dump.c_str() + dump.find("Light at"), "Light at (%f, %f, %f), colour (%f, %f, %f), range %f", &light[0], &light[1], &light[2],
                     &light[3], &light[4], &light[5], &light[6]),
              7)
        << dump;
    const size_t meanAt = dump.find("mean irradiance (");
    ASSERT_NE(meanAt, std::string::npos) << dump;
    ASSERT_EQ(sscanf(dump.c_str() + meanAt, "mean irradiance (%f, %f, %f)", &mean[0], &mean[1], &mean[2]), 3) << dump;

    Enlighten::RadSystemCore* core = nullptr;
    Enlighten::InputWorkspace* workspace = nullptr;
    ASSERT_TRUE(ReadHashedData(&core, gi, hash, -1, false) && core);
    ASSERT_TRUE(ReadHashedData(&workspace, gi, hash, -1, false) && workspace);
    // The default light: white, at the centre of the input points' bounds,
    // its range twice their largest extent.
    double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30};
    for (const Enlighten::InputPoint& p : workspace->points)
        for (int k = 0; k < 3; ++k)
        {
            low[k] = std::min(low[k], double(p.position[k]));
            high[k] = std::max(high[k], double(p.position[k]));
        }
    double position[3], extent = 0;
    for (int k = 0; k < 3; ++k)
    {
        position[k] = 0.5 * (low[k] + high[k]);
        extent = std::max(extent, high[k] - low[k]);
        EXPECT_NEAR(light[k], position[k], 1e-4);
        EXPECT_EQ(light[3 + k], 1.0f);
    }
    const double range = 2 * extent;
    EXPECT_NEAR(light[6], range, 1e-4);

    // Direct light per cluster (the mean over its points), then
    // (I - albedo F) B = albedo D, irradiance F B, with every albedo texel
    // the byte the dump gives 0.5.
    const int n = core->numClusters;
    const Enlighten::InputLightFalloffTable table;
    Eigen::MatrixXd F = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i)
        for (int f = core->rowStart[i]; f < core->rowStart[i + 1]; ++f)
            F(i, core->formFactors[f].target) += core->formFactors[f].value;
    Eigen::VectorXd direct = Eigen::VectorXd::Zero(n);
    Eigen::VectorXd count = Eigen::VectorXd::Zero(n);
    for (const Enlighten::InputPoint& p : workspace->points)
    {
        double to[3], distance = 0;
        for (int k = 0; k < 3; ++k)
        {
            to[k] = position[k] - p.position[k];
            distance += to[k] * to[k];
        }
        distance = std::sqrt(distance);
        const double cosine = std::max(0.0, (p.normal[0] * to[0] + p.normal[1] * to[1] + p.normal[2] * to[2]) / distance);
        direct(p.cluster) += cosine * table.Lookup(float(distance / range));
        count(p.cluster) += 1;
    }
    direct = direct.cwiseQuotient(count);
    const double albedo = 128.0 / 255.0;
    const Eigen::MatrixXd A = Eigen::MatrixXd::Identity(n, n) - albedo * F;
    const Eigen::VectorXd exitance = A.partialPivLu().solve(albedo * direct);
    const Eigen::VectorXd irradiance = F * exitance;
    // Every cluster has one output texel: the texels' mean is the clusters'.
    EXPECT_GT(irradiance.mean(), 0.05);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(mean[k], irradiance.mean(), 1.0 / 255.0) << k;
    ReleasePiece(core);
    ReleasePiece(workspace);
}
