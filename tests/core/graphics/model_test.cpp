// Mesh files: a fixture table of good, damaged and hostile files (counts, magic, truncation,
// indices past the vertices), fixed-point values, the name rules, the cache and the asset map,
// and reloading after a display loss.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/base/asset_map.h"
#include "core/base/file_bounds.h"
#include "core/graphics/model.h"
#include "tests/core/graphics/fake_display.h"
#include "tests/support/bound_cases.h"
#include "tests/support/host_file.h"

namespace {

// Mesh file bytes, little-endian.
class MeshBytes {
 public:
  // Appends the low byte, then the high byte, so 0x1234 becomes 0x34 0x12; bits above 16 are
  // dropped, and the return value lets calls chain.
  MeshBytes& U16(uint32_t v) {
    mBytes.push_back((char)(v & 0xFF));
    mBytes.push_back((char)((v >> 8) & 0xFF));
    return *this;
  }
  // "TRIS", counts, vertex v of all eight values v * 10 + component, triangles (t, t+1, t+2)
  // wrapped into the vertices.
  static MeshBytes Make(uint32_t vertices, uint32_t triangles) {
    // The layout is a 4-byte magic, two 16-bit counts, 16 bytes per vertex and 6 bytes per
    // triangle, so Make(8, 12) is 8 + 128 + 72 = 208 bytes.
    MeshBytes m;
    m.mBytes = "TRIS";
    m.U16(vertices).U16(triangles);
    for (uint32_t v = 0; v < vertices; ++v)
      for (uint32_t c = 0; c < 8; ++c) m.U16(v * 10 + c);
    for (uint32_t t = 0; t < triangles; ++t)
      for (uint32_t k = 0; k < 3; ++k) m.U16(vertices ? (t + k) % vertices : 0);
    return m;
  }
  std::string mBytes;
};

class ModelTest : public DrawingTest {
 protected:
  std::string Log() { return LogText(); }
};

TEST_F(ModelTest, FilesLoadOrFailWithTheirReason) {
  std::string cube = MeshBytes::Make(8, 12).mBytes;
  std::string badIndex = cube;
  // The last index is triangle 11's third, (11 + 2) % 8 = 5, held in the final two bytes;
  // overwriting the low byte with 8 while the high byte stays 0 makes it 8.
  badIndex[badIndex.size() - 2] = 8;  // the last index names vertex 8 of 0..7
  // The expected sizes follow the Make layout: 56 is the 8-byte header plus three 16-byte
  // vertices, and counts of 0xFFFF each ask for 8 + 65535 * 16 + 65535 * 6 = 1441778 bytes.
  const struct {
    const char* what;
    std::string bytes;
    bool ok;
    uint32_t vertices, indices;
    const char* logged;  // nullptr: nothing logged
  } cases[] = {
      {"a cube", cube, true, 8, 36, nullptr},
      {"no vertices, no triangles", MeshBytes::Make(0, 0).mBytes, true, 0, 0, nullptr},
      {"each magic byte matters (1)", "XRIS" + cube.substr(4), false, 0, 0, nullptr},
      {"each magic byte matters (2)", "TXIS" + cube.substr(4), false, 0, 0, nullptr},
      {"each magic byte matters (3)", "TRXS" + cube.substr(4), false, 0, 0, nullptr},
      {"each magic byte matters (4)", "TRIX" + cube.substr(4), false, 0, 0, nullptr},
      {"an empty file", "", false, 0, 0, nullptr},
      {"the magic alone", "TRIS", false, 0, 0, "is shorter than its counts"},
      {"cut inside the vertices", cube.substr(0, 8 + 16 * 3), false, 0, 0, "is shorter than its counts (56 bytes of 208)"},
      {"cut inside the triangles", cube.substr(0, cube.size() - 1), false, 0, 0, "is shorter than its counts"},
      {"counts far beyond the file", std::string("TRIS\xff\xff\xff\xff", 8), false, 0, 0,
       "is shorter than its counts (8 bytes of 1441778)"},
      {"an index past the vertices", badIndex, false, 0, 0, "has a triangle index 8 at or beyond its 8 vertices"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case loads under its own name so that the model cache cannot hand back a model loaded
    // by an earlier case.
    std::string name = "meshes/m" + std::to_string(n++) + ".mesh";
    PutAsset(name, c.bytes);
    // The log is never cleared, so only the text added after this mark belongs to this case's
    // load.
    size_t logBefore = Log().size();
    std::shared_ptr<TModel> model = TModel::Get(TStr(name.c_str()));
    // ASSERT_EQ is fatal and returns from the test, so a wrong outcome ends the whole table rather
    // than moving on to the next case.
    ASSERT_EQ(model != nullptr, c.ok);
    if (model) {
      EXPECT_EQ(model->GetVertexCount(), c.vertices);
      EXPECT_EQ(model->GetIndexCount(), c.indices);
    }
    std::string logged = Log().substr(logBefore);
    if (c.logged) {
      // The expected text is a substring, so a reason given without its byte counts matches
      // whatever numbers follow it.
      EXPECT_NE(logged.find(std::string("TModel::Init: ") + name + " " + c.logged), std::string::npos) << logged;
    } else {
      // A wrong magic or an empty file fails without any log line, while a short or inconsistent
      // file is reported.
      EXPECT_EQ(logged, "");
    }
  }
}

// A mesh file larger than the largest its counts can ask for is none the game wrote: it is not
// read, said once with its place and size; one of that size, its mesh first, is read as its mesh.
TEST_F(ModelTest, AFilePastTheLargestMeshIsNotRead) {
  // Creates the asset under this name first; each case then rewrites the file at its host path
  // directly.
  PutAsset("meshes/big.mesh", "");
  const std::string path = mTemp.File("assets/meshes/big.mesh");
  for (const BoundCase& c : BoundCases(kMaxMeshFileBytes)) {
    SCOPED_TRACE(c.name);
    WriteSized(path, MeshBytes::Make(8, 12).mBytes, c.size, '\0');
    std::shared_ptr<TModel> model;
    // The load runs inside ReadWithin, which is given the size limit plus kReadsBeside as its
    // bound.
    ReadWithin(path, kMaxMeshFileBytes + kReadsBeside, [&] { model = TModel::Get(TStr("meshes/big.mesh")); });
    EXPECT_EQ(model != nullptr, c.read);
    if (model) {
      EXPECT_EQ(model->GetVertexCount(), 8u);
    }
    // Drops this case's model before the next case rewrites the file and loads the same name
    // again.
    model.reset();
    // The whole log is searched; each case's line carries its own size, so one case's line cannot
    // satisfy another's check.
    EXPECT_EQ(Log().find(TooLargeLine("Mesh file", "assets/meshes/big.mesh", c.size, kMaxMeshFileBytes)) !=
                  std::string::npos,
              !c.read)
        << Log();
  }
}

TEST_F(ModelTest, ValuesAreThousandthsAndIndicesKeepFileOrder) {
  MeshBytes m;
  m.mBytes = "TRIS";
  m.U16(3).U16(1);
  // Values are signed thousandths in the order position x, y, z, normal x, y, z, uv x, y; -1 reads
  // as -0.001 and 32767 as 32.767.
  const int16_t values[8] = {-1000, 32767, -32768, 1500, 0, -1, 250, 1000};
  for (int v = 0; v < 3; ++v)
    for (int16_t value : values) m.U16((uint16_t)value);
  // The single triangle is listed out of order (2, 0, 1) to show that indices are not sorted.
  m.U16(2).U16(0).U16(1);
  PutAsset("values.mesh", m.mBytes);
  std::shared_ptr<TModel> model = TModel::Get(TStr("values.mesh"));
  ASSERT_TRUE(model);
  // All three vertices hold the same values, so checking vertex 2 also covers reading past the
  // first vertex.
  const TMeshVertex& v = model->GetMesh()->vertices[2];
  EXPECT_FLOAT_EQ(v.position.x, -1.0f);
  EXPECT_FLOAT_EQ(v.position.y, 32.767f);
  EXPECT_FLOAT_EQ(v.position.z, -32.768f);
  EXPECT_FLOAT_EQ(v.normal.x, 1.5f);
  EXPECT_FLOAT_EQ(v.normal.z, -0.001f);
  EXPECT_FLOAT_EQ(v.uv.x, 0.25f);
  EXPECT_FLOAT_EQ(v.uv.y, 1.0f);
  EXPECT_EQ(model->GetMesh()->indices, (std::vector<uint16_t>{2, 0, 1}));
  TVertexArray va = model->GetVertexArray();
  EXPECT_EQ(va.GetKind(), (uint32_t)TVertexArray::kMesh);
  // The vertex array counts vertices (3), not indices.
  EXPECT_EQ(va.GetCount(), 3u);
}

TEST_F(ModelTest, NamesAreTestedForTheExtensionAnywhere) {
  std::string cube = MeshBytes::Make(8, 12).mBytes;
  PutAsset("cube.mesh.bak", cube);
  PutAsset("cube.msh", cube);
  // ".mesh" is accepted anywhere in the name, not only at its end.
  EXPECT_TRUE(TModel::Get(TStr("cube.mesh.bak")));
  EXPECT_FALSE(TModel::Get(TStr("cube.msh")));
  // A name without ".mesh" is refused with no log line, unlike a missing .mesh file, which is
  // reported.
  EXPECT_EQ(Log().find("cube.msh"), std::string::npos);
  EXPECT_FALSE(TModel::Get(TStr("gone.mesh")));
  EXPECT_NE(Log().find("TModel::Init: Failed to load gone.mesh"), std::string::npos) << Log();
}

TEST_F(ModelTest, TheCacheAndTheAssetMapServeOneModel) {
  PutAsset("props/crate.mesh", MeshBytes::Make(4, 2).mBytes);
  std::shared_ptr<TModel> model = TModel::Get(TStr("props/crate.mesh"));
  ASSERT_TRUE(model);
  // Loading the same name a second time returns the cached object rather than reading the file
  // again.
  EXPECT_EQ(TModel::Get(TStr("props/crate.mesh")), model);
  EXPECT_EQ(mManager->FindAsset(TStr("props/crate.mesh")), model);
  EXPECT_STREQ(model->GetClassName(), "TModel");
  EXPECT_TRUE(model->IsKindOf(TAsset::ClassId()));
  TAssetMap map;
  // The map entry has no extension and a null asset, yet it resolves to the model already loaded
  // under "props/crate.mesh".
  map.AddAsset(TStr("props/crate"), nullptr, false);
  EXPECT_EQ(map.GetAsset(TStr("props/crate")), model);
}

TEST_F(ModelTest, ARestoreReadsTheFileAgainAndKeepsTheMeshWhenItNoLongerReads) {
  PutAsset("live.mesh", MeshBytes::Make(4, 2).mBytes);
  std::shared_ptr<TModel> model = TModel::Get(TStr("live.mesh"));
  ASSERT_TRUE(model);
  // After Release, RestoreAll reads the file again: 5 vertices and 3 triangles give 9 indices.
  model->Release();
  PutAsset("live.mesh", MeshBytes::Make(5, 3).mBytes);
  mManager->RestoreAll();
  EXPECT_EQ(model->GetVertexCount(), 5u);
  EXPECT_EQ(model->GetIndexCount(), 9u);
  // Five bytes cannot hold the counts, so this restore fails and the 5-vertex mesh from the last
  // good read stays.
  PutAsset("live.mesh", "TRIS\x05");
  model->Restore();
  EXPECT_EQ(model->GetVertexCount(), 5u);
  EXPECT_NE(Log().find("TModel::Init: live.mesh is shorter than its counts"), std::string::npos) << Log();
}

TEST(MeshFile, ReadingFromMemoryStaysInsideTheBytes) {
  std::string cube = MeshBytes::Make(8, 12).mBytes;
  // Tries every prefix length from 0 to 208; only the full length reads, and every shorter one
  // must leave the mesh empty.
  for (size_t n = 0; n <= cube.size(); ++n) {
    TMesh mesh;
    TMeshRead r = ReadMeshFile((const uint8_t*)cube.data(), n, &mesh);
    EXPECT_EQ(r == TMeshRead::kOk, n == cube.size()) << n;
    if (r != TMeshRead::kOk) {
      EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty()) << n;
    }
  }
}

// The fuzz seeds were written by Python's struct module, not by our builder.
TEST(MeshFile, FilesMadeByAnotherToolReadAsTheyWereWritten) {
  // The test needs this variable to point at the source root; without it the fatal assertion stops
  // the test.
  const char* root = std::getenv("ORVELLA_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  std::string bytes = ReadHostFile(std::string(root) + "/tests/fuzz/graphics/corpus/mesh/quad.mesh");
  TMesh mesh;
  ASSERT_EQ(ReadMeshFile((const uint8_t*)bytes.data(), bytes.size(), &mesh), TMeshRead::kOk);
  ASSERT_EQ(mesh.vertices.size(), 4u);
  // Two triangles share the edge between vertices 1 and 2; vertex 3 is the corner at (1, 1).
  EXPECT_EQ(mesh.indices, (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
  const TMeshVertex& corner = mesh.vertices[3];
  EXPECT_FLOAT_EQ(corner.position.x, 1.0f);
  EXPECT_FLOAT_EQ(corner.position.y, 1.0f);
  EXPECT_FLOAT_EQ(corner.normal.z, 1.0f);
  EXPECT_FLOAT_EQ(corner.uv.x, 1.0f);
  EXPECT_FLOAT_EQ(corner.uv.y, 1.0f);
}

}  // namespace
