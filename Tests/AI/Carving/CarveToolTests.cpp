// vezod-carve run as its users run it: the tiles it writes hold the same
// bake's polygons less each box's footprint widened by the agent radius
// (Boost.Geometry's difference, computed here from the bake alone), the tiles
// the footprints miss are not written, its printed counts are the blobs', its
// picture outlines every polygon before and after, and bad arguments or an
// unwritable folder end it with its error codes before anything is written.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Tests/AI/Carving/CarvingTestSupport.h"
#include "Tools/NavMeshBake/NavMeshRecastBake.h"

namespace CarveToolTests
{
namespace bg = boost::geometry;
typedef bg::model::d2::point_xy<double> ToolPoint;
typedef bg::model::polygon<ToolPoint, true> ToolPolygon;
typedef bg::model::multi_polygon<ToolPolygon> ToolMulti;

ToolPolygon Outline(const std::vector<Vector3f>& verts)
{
    ToolPolygon polygon;
    for (const Vector3f& v : verts)
        bg::append(polygon.outer(), ToolPoint(v.x, v.z));
    bg::append(polygon.outer(), ToolPoint(verts[0].x, verts[0].z));
    bg::correct(polygon);
    return polygon;
}

ToolMulti Union(const std::vector<CarveTest::CarvedPoly>& polys)
{
    ToolMulti all;
    for (const CarveTest::CarvedPoly& poly : polys)
    {
        ToolMulti next;
        bg::union_(all, Outline(poly.verts), next);
        all = next;
    }
    return all;
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct ToolRun
{
    int exitCode = -1;
    std::string output;
};

ToolRun RunTool(const std::string& arguments)
{
    ToolRun run;
    FILE* pipe = popen(("'" + std::string(VEZOD_CARVE_TOOL) + "' " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class CarveToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vezod-carve-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }
    bool Exists(const std::string& name) const { return access((m_Folder + "/" + name).c_str(), F_OK) == 0; }

    std::string m_Folder;
};

// A 20 m floor in 8 m tiles (corners at -16, -8, 0 and 8) with one box: in
// the middle of a tile, across the line between two tiles turned by 30
// degrees, and over the floor's corner where the bake's border has already
// eroded the polygons.
TEST_F(CarveToolTest, WrittenTilesAreTheBakeLessTheWidenedFootprints)
{
    struct Case
    {
        const char* what;
        Vector3f position, extents;
        float yaw;
        int tilesCarved;
        // The area the carved pieces may miss or add. Where the footprint
        // crosses a tile's corner the cut leaves thin pieces against the
        // border, and the mesh's clean-up of them moves vertices there by
        // millimetres (8 mm in the corner case), which the area shows.
        double tolerance;
    };
    const Case cases[] = {{"inside a tile", Vector3f(4, 0.5f, -4), Vector3f(1, 0.5f, 0.5f), 0.0f, 1, 1e-3},
                          {"across a tile edge", Vector3f(0, 0.5f, 3), Vector3f(1, 0.5f, 0.6f), 30.0f, 2, 1e-3},
                          {"at the floor's corner", Vector3f(9.5f, 0.5f, 9.5f), Vector3f(0.6f, 0.5f, 0.6f), 45.0f, 1, 1e-2}};
    const NavBuild::BakeSettings settings;
    NavBuild::BakeGeometry floor;
    floor.AddQuad(-10, -10, 10, 10, 0, 0, 0, 0);
    const NavBuild::BakeResult bake = NavBuild::BakeTiles(floor, settings);
    ASSERT_TRUE(bake.error.empty()) << bake.error;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::system(("rm -f '" + m_Folder + "'/*").c_str());
        char arguments[256];
        std::snprintf(arguments, sizeof(arguments), "'%s' -quad -10 -10 10 10 0 -box %g %g %g %g %g %g %g", m_Folder.c_str(), c.position.x, c.position.y,
                      c.position.z, c.extents.x, c.extents.y, c.extents.z, c.yaw);
        const ToolRun run = RunTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("16 tiles of 8.00 m; 1 obstacles\n"), std::string::npos) << run.output;

        // The footprint: the box's outline turned about y, each edge moved out
        // by the agent radius and the carver's 0.011 margin.
        const float yaw = c.yaw * 0.017453292f;
        const Vector3f axisX(std::cos(yaw), 0, std::sin(yaw)), axisZ(-std::sin(yaw), 0, std::cos(yaw));
        std::vector<Vector3f> corners;
        const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& s : signs)
            corners.push_back(c.position + axisX * (s[0] * c.extents.x) + axisZ * (s[1] * c.extents.z));
        ToolMulti footprint;
        bg::buffer(Outline(corners), footprint, bg::strategy::buffer::distance_symmetric<double>(settings.agentRadius + 0.011),
                   bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_miter(10.0), bg::strategy::buffer::end_flat(),
                   bg::strategy::buffer::point_square());

        // What the tool printed, by tile.
        std::map<std::pair<int, int>, std::array<int, 5>> printed;
        const std::regex line("tile (-?[0-9]+) (-?[0-9]+): status ([0-9]), ([0-9]+) polygons of ([0-9]+) vertices before, ([0-9]+) of ([0-9]+) after\n");
        for (std::sregex_iterator it(run.output.begin(), run.output.end(), line), end; it != end; ++it)
            printed[{std::stoi((*it)[1]), std::stoi((*it)[2])}] = {std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[5]), std::stoi((*it)[6]),
                                                                   std::stoi((*it)[7])};
        int carved = 0, polygonsBefore = 0, polygonsAfter = 0;
        for (const NavBuild::BakedTile& tile : bake.tiles)
        {
            SCOPED_TRACE(testing::Message() << "tile " << tile.tile.x << " " << tile.tile.y);
            const std::vector<unsigned char> source = NavBuild::WriteTileBlob(tile.tile);
            const CarveTest::CarvedTile baked = CarveTest::Read(source.data(), static_cast<int>(source.size()));
            polygonsBefore += static_cast<int>(baked.polys.size());
            const ToolMulti before = Union(baked.polys);
            ToolMulti expected;
            bg::difference(before, footprint, expected);
            const std::string name = "tile_" + std::to_string(tile.tile.x) + "_" + std::to_string(tile.tile.y) + ".bin";
            const auto found = printed.find({tile.tile.x, tile.tile.y});
            if (bg::area(before) - bg::area(expected) < 1e-6)
            {
                // Untouched: the tool may report a tile its bounds reach, but
                // writes none.
                EXPECT_FALSE(Exists(name));
                if (found != printed.end())
                    polygonsAfter += found->second[3];
                continue;
            }
            ++carved;
            ASSERT_NE(found, printed.end());
            ASSERT_TRUE(Exists(name));
            const std::vector<unsigned char> blob = ReadBytes(m_Folder + "/" + name);
            const CarveTest::CarvedTile written = CarveTest::Read(blob.data(), static_cast<int>(blob.size()));
            EXPECT_EQ(found->second[0], 0);
            EXPECT_EQ(found->second[1], static_cast<int>(baked.polys.size()));
            EXPECT_EQ(found->second[2], baked.header.vertCount);
            EXPECT_EQ(found->second[3], static_cast<int>(written.polys.size()));
            EXPECT_EQ(found->second[4], written.header.vertCount);
            EXPECT_EQ(written.header.x, tile.tile.x);
            EXPECT_EQ(written.header.y, tile.tile.y);
            polygonsAfter += static_cast<int>(written.polys.size());
            double sum = 0.0;
            for (const CarveTest::CarvedPoly& poly : written.polys)
            {
                EXPECT_LE(poly.verts.size(), 6u);
                EXPECT_TRUE(CarveTest::ConvexClockwise(poly.verts));
                sum += CarveTest::Area(poly.verts);
            }
            // The pieces' areas add up to their union's: no two overlap.
            EXPECT_NEAR(sum, bg::area(expected), c.tolerance);
            ToolMulti between;
            bg::sym_difference(expected, Union(written.polys), between);
            EXPECT_LT(bg::area(between), c.tolerance);
        }
        EXPECT_EQ(carved, c.tilesCarved);
        // The picture: every baked polygon in grey, every carved one in blue,
        // the hull's edges in red.
        const std::vector<unsigned char> svg = ReadBytes(m_Folder + "/carve.svg");
        const std::string picture(svg.begin(), svg.end());
        const auto count = [&](const std::string& what) {
            int n = 0;
            for (size_t at = picture.find(what); at != std::string::npos; at = picture.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(picture.rfind("<svg ", 0), 0u);
        EXPECT_NE(picture.find("</svg>\n"), std::string::npos);
        EXPECT_EQ(count("stroke=\"#909090\""), polygonsBefore);
        EXPECT_EQ(count("stroke=\"#1040c0\""), polygonsAfter);
        EXPECT_GE(count("<line "), 12);
    }
}

TEST_F(CarveToolTest, BadArgumentsAndAnUnwritableFolderEndItWithItsErrors)
{
    const struct
    {
        std::string arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {"", 2, "usage: vezod-carve FOLDER"},
        {"'" + m_Folder + "' -box 1 2", 2, "bad argument '-box'"},
        {"'" + m_Folder + "' -box 1 2 3 1 1 1 nan", 2, "bad argument '-box'"},
        {"'" + m_Folder + "' -capsule 1 2 3 0.5 inf", 2, "bad argument '-capsule'"},
        {"'" + m_Folder + "' -quad 1 0 0 1 0", 2, "bad argument '-quad'"},
        {"'" + m_Folder + "' -scene moon", 2, "unknown scene 'moon'"},
        {"'" + m_Folder + "' -spin", 2, "bad argument '-spin'"},
        {"'" + m_Folder + "/missing/deeper' -box 0 0.5 0 1 1 1 0", 1, "cannot be written"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        if (c.exitCode == 2)
        {
            EXPECT_FALSE(Exists("carve.svg"));
        }
    }
}
}  // namespace CarveToolTests
