// The crane model on the device in the stand-in host: choosing presets,
// binding joints, tracks, the live drive over loopback UDP, keys and plots.
// The host's model import is stood in by building the shipped model trees
// as nulls, so a test can leave joints out of a model.
#include <cmath>
#include <set>
#include <sstream>

#include "crane_models.h"
#include "crane_rig.h"
#include "crane_fixture.h"

using namespace ORSDK2015;

namespace {

std::set<std::string> g_leaveOut;  // joint names the next imports leave out
// Counts only imports that matched a shipped model and built its tree, so a refused or skipped
// import leaves it unchanged.
int g_imports = 0;

// Matches the file name at the end of `path` against the shipped models and builds the nodes under
// namespace `ns`; a name that matches none returns false, which the device sees as a failed
// import. Nodes must be listed parents first, since a parent not yet made is passed over like one
// left out.
bool ImportTree(const char* ns, const char* path, bool) {
    std::string file = path;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name
    // stays whole.
    file = file.substr(file.find_last_of("/\\") + 1);
    for (const CraneModel& m : ShippedCraneModels()) {
        if (m.fileName != file) continue;
        std::vector<FBModel*> made(m.nodes.size(), nullptr);
        for (size_t i = 0; i < m.nodes.size(); ++i) {
            const CraneNode& n = m.nodes[i];
            if (g_leaveOut.count(n.name)) continue;
            auto* model = new FBModelNull((std::string(ns) + ":" + n.name).c_str());
            model->Translation = FBVector3d(n.translation.x, n.translation.y, n.translation.z);
            // Climbs past left-out ancestors to the nearest one that was made, so leaving out one
            // joint does not cut off the branch below it. The node keeps its own local
            // translation; the gap is not made up for.
            for (int p = n.parent; p >= 0; p = m.nodes[size_t(p)].parent)
                if (made[size_t(p)]) {
                    model->Parent = made[size_t(p)];
                    break;
                }
            made[i] = model;
        }
        ++g_imports;
        return true;
    }
    return false;
}

// Installs ImportTree as the host's import for each test and offers lookups into the
// "Verimast:Model" namespace, where the imported crane lives.
class Crane : public CraneHost {
protected:
    void SetUp() override {
        CraneHost::SetUp();
        // These globals outlive a test, so joints left out by one would otherwise be missing from
        // the next one's model.
        g_leaveOut.clear();
        g_imports = 0;
        host::SetNamespaceImportHook(ImportTree);
    }
    void TearDown() override {
        CraneHost::TearDown();
        // The hook belongs to the host, not to the fixture. Clearing it also drops the refusing
        // hook that ChoicesThatLoadNothing puts in its place.
        host::SetNamespaceImportHook(nullptr);
    }

    // A take of ten packets moving the crane of preset 1, their frame words given.
    FBConstraint* RecordCraneTake(bool relative, uint32_t (*frameWord)(uint32_t n)) {
        int port = FreeUdpPort();
        FBConstraint* d = Device(port);
        Set(d, "Record Relative Time", relative ? "true" : "false");
        Choose(d, 1);
        Set(d, "Active", "true");
        host::RunIdle();
        UdpSender tx(port);
        FBPlayerControl& player = FBPlayerControl::TheOne();
        player.Record(true);
        player.Play();
        for (uint32_t n = 1; n <= 10; ++n) {
            // Each packet moves the camera 30 cm further along X, from -30 at the first to -300 at
            // the tenth. One evaluation follows each packet, so no packet is overtaken by the next
            // before it can be keyed.
            EXPECT_TRUE(tx.Send(PacketAt(n, {-30.0 * n, 200, -550}, 15, -5, frameWord(n))));
            Settle();
            Run(1);
        }
        player.Stop();
        return d;
    }

    // Null when the name is absent or is not a model; tests rely on this to tell which joints a
    // preset lacks.
    static FBModel* Model(const std::string& name) {
        return dynamic_cast<FBModel*>(FBSystem::TheOne().Scene->FindComponent(("Verimast:Model:" + name).c_str()));
    }
    // Counts everything in the namespace, tracks and other nodes included, not just the joints.
    static int ModelCount() {
        FBComponentList list;
        FBSystem::TheOne().Scene->NamespaceGetContentList(list, "Verimast:Model");
        return list.GetCount();
    }
    // Names in group 1, in reference order; the order matters because the caller compares the
    // whole list.
    static std::vector<std::string> CraneReferences(FBConstraint* d) {
        std::vector<std::string> names;
        for (int i = 0; i < d->ReferenceGetCount(1); ++i) names.push_back(d->ReferenceGet(1, i)->Name.GetData().str());
        return names;
    }
    // The `true` asks for the global position, so a joint deep in the chain can be compared with
    // the camera.
    static rig::Vec3 World(FBModel* m) {
        FBVector3d v;
        m->GetVector(v, kModelTranslation, true);
        return {v[0], v[1], v[2]};
    }
};

}  // namespace

TEST_F(Crane, ChoosingAPresetImportsAndBindsItsJoints) {
    FBConstraint* d = Device();
    EXPECT_TRUE(Choose(d, 1).empty());
    EXPECT_EQ(g_imports, 1);
    ASSERT_NE(Model("Root"), nullptr);
    // Wheels are not among the references, and this model has no jointColumn3 or jointBeam4: 13
    // main joints less two gives 11.
    EXPECT_EQ(CraneReferences(d), (std::vector<std::string>{"jointRoot", "jointColumns", "jointColumn1", "jointColumn2",
                                                            "jointBeams", "jointBeam1", "jointBeam2", "jointBeam3",
                                                            "jointGravity", "jointNeck", "jointHead"}));
    // The preset's pivot offset replaces the camera's.
    EXPECT_EQ(Get(d, "Camera Pivot Offset"), "0 -18 12");

    // Back to "None" removes the model and the references.
    EXPECT_TRUE(Choose(d, 0).empty());
    EXPECT_EQ(ModelCount(), 0);
    EXPECT_EQ(d->ReferenceGetCount(1), 0);
}

TEST_F(Crane, ASecondPresetReplacesTheFirstModel) {
    FBConstraint* d = Device();
    Choose(d, 1);
    // Preset 1 has no third column, so finding one after the next choice shows that the new model
    // is in place.
    EXPECT_EQ(Model("jointColumn3"), nullptr);
    EXPECT_TRUE(Choose(d, 2).empty());
    EXPECT_EQ(g_imports, 2);
    ASSERT_NE(Model("jointColumn3"), nullptr);
    // Preset 0 is "None", so preset 2 is entry 1 of the shipped models. An exact count also shows
    // that nothing of the first model stayed behind.
    EXPECT_EQ(ModelCount(), int(ShippedCraneModels()[1].nodes.size()));
    // Three columns, four beams and six others: root, columns, beams, gravity, neck and head.
    EXPECT_EQ(d->ReferenceGetCount(1), 3 + 4 + 6);
}

// Wheels help a crane to bind though they never become references: without the gravity joint it
// binds while the wheels are there, and fails once they are gone too. The root joint cannot be
// made up for in this way.
TEST_F(Crane, BindingCountsWheelsAndSkipsMissingMainJoints) {
    struct Case {
        const char* what;
        std::set<std::string> leaveOut;
        bool binds;
        int references;
    };
    std::set<std::string> wheels;
    // The joint names from kMainJointCount on are the wheels'.
    for (int i = kMainJointCount; i < kCraneJointCount; ++i) wheels.insert(kCraneJointNames[i]);
    std::set<std::string> wheelsAndGravity = wheels;
    wheelsAndGravity.insert("jointGravity");
    const Case cases[] = {
        {"no wheels", wheels, true, 11},
        {"no gravity joint, wheels", {"jointGravity"}, true, 10},
        {"neither", wheelsAndGravity, false, 0},
        {"no root joint, wheels", {"jointRoot"}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FBConstraint* d = Device();
        // Must be set before Choose, which runs the import that reads it.
        g_leaveOut = c.leaveOut;
        std::vector<std::string> boxes = Choose(d, 1);
        const std::vector<std::string> expected =
            c.binds ? std::vector<std::string>{}
                    : std::vector<std::string>{"Failed to find all Crane model references"};
        EXPECT_EQ(boxes, expected);
        EXPECT_EQ(d->ReferenceGetCount(1), c.references);
        // A bound crane gets its joints' nodes, so the solve drives it.
        EXPECT_EQ(Model("jointBeams")->Rotation.IsAnimated(), c.binds);
        d->FBDelete();
        // Models left in the namespace would block the next case's import.
        FBSystem::TheOne().Scene->NamespaceDelete("Verimast:Model");
    }
}

TEST_F(Crane, ChoicesThatLoadNothing) {
    FBConstraint* d = Device();
    // A namespace that came with a scene blocks the import.
    new FBModelNull("Verimast:Model:Stray");
    EXPECT_EQ(Choose(d, 1), std::vector<std::string>{"Sorry, but selected crane is not loaded"});
    EXPECT_EQ(Get(d, "Camera Crane Presets"), "None");
    // The hook would have counted this preset's file, so zero means the import was not even tried.
    EXPECT_EQ(g_imports, 0);
    // With the stray gone, only the refusing hook below can make the second choice fail.
    FBSystem::TheOne().Scene->NamespaceDelete("Verimast:Model");

    // An import the host refuses.
    host::SetNamespaceImportHook([](const char*, const char*, bool) { return false; });
    EXPECT_EQ(Choose(d, 1), std::vector<std::string>{"Sorry, but selected crane is not loaded"});
    EXPECT_EQ(Get(d, "Camera Crane Presets"), "None");
}

TEST_F(Crane, AmountOfTracksShowsThatManySegments) {
    FBConstraint* d = Device();
    // Set before any model exists: the import has to apply the stored amount, while the later
    // changes act on the loaded model.
    Set(d, "Amount Of Tracks", "3");
    Choose(d, 1);
    auto shown = [] {
        std::string s;
        for (int i = 1; i <= 7; ++i) s += Model("Track " + std::to_string(i))->Show.GetData() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(shown(), "1110000");
    Set(d, "Amount Of Tracks", "6");
    EXPECT_EQ(shown(), "1111110");
    Set(d, "Amount Of Tracks", "0");
    EXPECT_EQ(shown(), "0000000");
}

TEST_F(Crane, HeadFollowsTheCamerasPivotLive) {
    int port = FreeUdpPort();
    FBConstraint* d = Device(port);
    Set(d, "Amount Of Tracks", "0");
    Choose(d, 1);
    // Has to come after Choose, which overwrites the offset with the preset's. At zero the pivot
    // is the camera itself, so the head can be measured against it directly.
    Set(d, "Camera Pivot Offset", "0 0 0");
    Set(d, "Active", "true");
    host::RunIdle();
    UdpSender tx(port);
    FBModel* head = Model("jointHead");
    FBComponent* camera = FBSystem::TheOne().Scene->FindComponent("Verimast:Camera");
    ASSERT_NE(head, nullptr);
    ASSERT_NE(camera, nullptr);
    // The camera swings around the crane at 6 m, 2.2 m up; the crane swings with it.
    uint32_t number = 1;
    double worst = 0;
    for (int frame = 0; frame < 160; ++frame) {
        // Still for 60 frames, then 0.6 degrees a frame: frame 110 is at 30 degrees, which puts
        // the camera at about (-300, 220, -520), and the last frame, 159, is at 59.4.
        double yaw = (frame < 60 ? 0 : frame - 60) * 0.6 * 3.14159265358979 / 180;
        rig::Vec3 p{-600 * std::sin(yaw), 220, -600 * std::cos(yaw)};
        ASSERT_TRUE(tx.Send(PacketAt(number++, p)));
        Settle();
        Run(1);
        rig::Vec3 c = World(static_cast<FBModel*>(camera));
        ASSERT_NEAR(rig::Distance(c, p), 0, 0.01) << "the camera is where the sample puts it";
        // The frames standing still are left out, so only the following during the swing is
        // judged.
        if (frame >= 60) worst = std::max(worst, rig::Distance(World(head), c));
    }
    EXPECT_LT(worst, 3.0);
    // The beams took the arm's length: section 2 left its rest place.
    EXPECT_NE(Model("jointBeam2")->Translation.GetData()[2], -160.0);
}

TEST_F(Crane, RecordingKeysTheJointsAndPlottingPlotsThem) {
    FBConstraint* d = RecordCraneTake(true, [](uint32_t n) { return n; });
    Run(1);
    for (int i = 0; i < kMainJointCount; ++i) {
        FBModel* joint = Model(kCraneJointNames[i]);
        // The third column and fourth beam are not in this model.
        if (!joint) continue;
        SCOPED_TRACE(kCraneJointNames[i]);
        // A joint is keyed on one property only, the translation for some and the rotation for the
        // others.
        FBAnimationNode* node = (JointExposesTranslation(i) ? joint->Translation : joint->Rotation).GetAnimationNode();
        ASSERT_NE(node, nullptr);
        EXPECT_GE(node->KeyCount(), 10);
    }

    // Plotting needs all 33 joint names; the shipped model has them but for the third column and fourth beam.
    host::TakeNewTraceLines();
    Trigger(d, "Plot Crane Animation");
    host::RunIdle();
    bool refused = false;
    for (const std::string& line : host::TakeNewTraceLines())
        refused |= line.find("nothing plotted") != std::string::npos;
    EXPECT_TRUE(refused);
    // A refused plot must not touch the selection, whereas one that goes through leaves the main
    // chain selected.
    EXPECT_FALSE(Model("jointBeams")->Selected.GetData());
}

// The crane's keys of a take lie where the camera's do: at the packets' time
// codes, or from where playing started with relative time.
TEST_F(Crane, ATakesJointKeysLieAtTheCamerasKeys) {
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative time" : "the crane's time");
        RecordCraneTake(relative, [](uint32_t n) { return VerimastWire::TimeCodeWord(10, 0, 0, n); });
        Run(2);
        // A `child` of -1 reads the property's own curve, as for a single number; 0 reads the
        // first component of a vector. Without a node or curve the list is empty.
        auto times = [](FBProperty& p, int child) {
            std::vector<double> t;
            FBAnimationNode* node = p.GetAnimationNode();
            FBFCurve* curve = node ? (child >= 0 ? node->Nodes[child]->FCurve : node->FCurve) : nullptr;
            for (int k = 0; curve && k < curve->KeyGetCount(); ++k)
                t.push_back(curve->KeyGet(k)->time.GetSecondDouble());
            return t;
        };
        auto* camera = dynamic_cast<FBModel*>(FBSystem::TheOne().Scene->FindComponent("Verimast:Camera"));
        ASSERT_NE(camera, nullptr);
        const std::vector<double> cameraKeys = times(*camera->PropertyList.Find("Packet Number"), -1);
        // Without this check, empty lists on both sides would pass the comparison below.
        ASSERT_EQ(cameraKeys.size(), 10u);
        if (!relative) {
            // Ten hours are 36000 s, and frame 1 of the first packet's time code adds 0.04 s at 25
            // frames a second.
            EXPECT_DOUBLE_EQ(cameraKeys.front(), 36000.04);
        }
        for (int i = 0; i < kMainJointCount; ++i) {
            FBModel* joint = Model(kCraneJointNames[i]);
            if (!joint) continue;
            SCOPED_TRACE(kCraneJointNames[i]);
            EXPECT_EQ(times(JointExposesTranslation(i) ? joint->Translation : joint->Rotation, 0), cameraKeys);
        }
        // The second pass needs an empty scene: the first pass's models would block its import,
        // and its lookups go by name.
        host::DeleteAllComponents();
    }
}

TEST_F(Crane, PlottingTheFullCraneSelectsAndPlotsTheMainChain) {
    FBConstraint* d = Device();
    Choose(d, 2);  // the crane with every joint
    Model("jointRoot")->Selected = true;
    // Selected beforehand to show that plotting keeps the device selected while it selects the
    // joints.
    d->Selected = true;
    Trigger(d, "Plot Crane Animation");
    host::RunIdle();
    for (int i = 0; i < kMainJointCount; ++i) EXPECT_TRUE(Model(kCraneJointNames[i])->Selected.GetData()) << i;
    EXPECT_FALSE(Model("jointWheelFR")->Selected.GetData());
    EXPECT_TRUE(d->Selected.GetData());
    // No take was recorded here, so the keys can only come from the plot.
    EXPECT_GT(Model("jointBeams")->Rotation.GetAnimationNode()->KeyCount(), 0);
}

TEST_F(Crane, SceneStorageHooksRebindTheCrane) {
    FBConstraint* d = Device();
    Choose(d, 1);
    ASSERT_EQ(d->ReferenceGetCount(1), 11);
    // Saving empties the references while the file is written, then the crane binds again.
    host::RunFbxStoreHooks(kFBFbxPhaseAttributes);
    EXPECT_EQ(d->ReferenceGetCount(1), 0);
    host::RunFbxStoreHooks(kFBFbxPhaseCleanup);
    EXPECT_EQ(d->ReferenceGetCount(1), 11);
    // A scene read back binds the model it brought.
    host::RunFbxRetrieveHooks(kFBFbxPhaseCleanup);
    // Still 11, not 22: binding again replaces the references instead of adding to them.
    EXPECT_EQ(d->ReferenceGetCount(1), 11);
    EXPECT_TRUE(Boxes().empty());
}
