// Meshes whose shape waits for its first reader: nothing is made before, the shape is made
// once however many engines read at the same time, and it is the shape the maker built.
#include "platform/render.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace dr;

namespace {

std::shared_ptr<Mesh> triangleMesh(float size) {
    auto m = std::make_shared<Mesh>();
    m->name = "made";
    for (Vec3 p : {Vec3{0}, Vec3{size, 0, 0}, Vec3{0, size, 0}}) m->vertices.push_back({p, {0, 0, 1}, {p.x, p.y}, Vec4{1}});
    m->indices = {0, 1, 2};
    m->computeBounds();
    return m;
}

}  // namespace

TEST(MeshShape, TheShapeIsMadeOnceOnFirstReadByWhicheverReaderComesFirst) {
    std::atomic<int> runs{0};
    Mesh mesh("tri", [&runs] {
        ++runs;
        return triangleMesh(2);
    });
    EXPECT_EQ(mesh.name, "tri");
    EXPECT_FALSE(mesh.shapeMade());
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_EQ(runs.load(), 0);

    std::vector<const Mesh*> seen(8, nullptr);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i) readers.emplace_back([&, i] { seen[i] = &mesh.shape(); });
    for (auto& t : readers) t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(mesh.shapeMade());
    for (const Mesh* s : seen) EXPECT_EQ(s, &mesh);
    EXPECT_EQ(mesh.name, "tri");  // the maker's name is not taken
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[1].position, (Vec3{2, 0, 0}));
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(mesh.boundsMax, (Vec3{2, 2, 0}));
    mesh.shape();
    EXPECT_EQ(runs.load(), 1);

    Mesh built;
    EXPECT_TRUE(built.shapeMade());
    EXPECT_EQ(&built.shape(), &built);
}

TEST(MeshShape, AShapeMadeFromAMeshOthersHoldCopiesItAndOneMadeOfNothingIsEmpty) {
    auto shared = triangleMesh(3);
    Mesh copy("copy", [shared] { return shared; });
    EXPECT_EQ(copy.shape().vertices.size(), 3u);
    EXPECT_EQ(shared->vertices.size(), 3u) << "the mesh the maker handed over is left whole";
    EXPECT_EQ(copy.boundsMax, shared->boundsMax);

    // A maker whose mesh waits for its own shape: that shape is made first.
    Mesh chained("chained", [] { return std::make_shared<Mesh>("inner", [] { return triangleMesh(5); }); });
    EXPECT_EQ(chained.shape().boundsMax, (Vec3{5, 5, 0}));

    Mesh nothing("nothing", [] { return std::shared_ptr<Mesh>(); });
    EXPECT_TRUE(nothing.shape().vertices.empty());
    EXPECT_TRUE(nothing.shapeMade());
}
