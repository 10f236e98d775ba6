// The crane model files the build writes, read back by Assimp (the host's
// importer): every node of the tree, under its parent, at its translation,
// with meshes where the tree has boxes.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <map>
#include <string>

#include "crane_models.h"

namespace {

// Reads each shipped model file through Assimp and compares it with the node table it should
// match. Collect walks the imported tree once and indexes nodes by name together with their
// parent, null for the root; if a name occurs twice, the later node replaces the earlier. The test
// then looks up each table entry there.
void Collect(const aiNode* node, const aiNode* parent,
             std::map<std::string, std::pair<const aiNode*, const aiNode*>>& out) {
    out[node->mName.C_Str()] = {node, parent};
    for (unsigned i = 0; i < node->mNumChildren; ++i) Collect(node->mChildren[i], node, out);
}

}  // namespace

TEST(CraneModelFiles, AssimpReadsEveryNodeWithItsParentTranslationAndMeshes) {
    for (const CraneModel& model : ShippedCraneModels()) {
        SCOPED_TRACE(model.fileName);
        Assimp::Importer importer;
        // Flags of 0 request no post-processing, so the faces counted below are not triangulated
        // or merged by an extra step.
        const aiScene* scene = importer.ReadFile(std::string(VERIMAST_MODELS_DIR) + "/" + model.fileName, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        std::map<std::string, std::pair<const aiNode*, const aiNode*>> nodes;
        Collect(scene->mRootNode, nullptr, nodes);
        for (const CraneNode& n : model.nodes) {
            SCOPED_TRACE(n.name);
            auto it = nodes.find(n.name);
            ASSERT_NE(it, nodes.end());
            const aiNode* node = it->second.first;
            const aiNode* parent = it->second.second;
            if (n.parent >= 0) {
                ASSERT_NE(parent, nullptr);
                EXPECT_EQ(parent->mName.C_Str(), model.nodes[size_t(n.parent)].name);
            }
            const aiMatrix4x4& m = node->mTransformation;
            EXPECT_NEAR(m.a4, n.translation.x, 1e-4);
            EXPECT_NEAR(m.b4, n.translation.y, 1e-4);
            EXPECT_NEAR(m.c4, n.translation.z, 1e-4);
            // With translation set the matrix is not the identity, so ones on the diagonal are
            // accepted too; a rotation would lower at least two of them.
            EXPECT_TRUE(m.IsIdentity() || (m.a1 == 1 && m.b2 == 1 && m.c3 == 1)) << "joints rest unrotated";
            unsigned faces = 0;
            for (unsigned k = 0; k < node->mNumMeshes; ++k) faces += scene->mMeshes[node->mMeshes[k]]->mNumFaces;
            // A box has six sides of two triangles each, so two boxes give 24 faces and a node
            // without boxes must have none.
            EXPECT_EQ(faces, 12 * n.boxes.size());
        }
    }
}
