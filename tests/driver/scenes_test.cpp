// Single scenes on a headless machine: their counters, frame counts and the cube's absolute
// rotation.
#include "intro/driver/scenes.h"

#include "intro/geometry/geometry.h"
#include "intro/pc/machine.h"
#include "intro/pc/null_host.h"
#include "intro/text/text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>

namespace {

// Runs single scenes directly, without intro::main(), on a machine with a null host and compares
// what they leave behind with scene_length() and the globals of the geometry. The fixture puts its
// machine in use and builds the tables before a test body runs; the derived fixture differs only
// in the key that is waiting from the start. Each test owns the counters a scene takes by
// reference, so it sees both their end values and the number of presentations.
class Scene : public ::testing::Test {
  protected:
    explicit Scene(std::optional<long> key_after = {})
        : machine_(pc::make_null_host(), {0.0, key_after}), use_(machine_) {
        intro::build_tables();
    }
    long shown() const { return machine_.presentations(); }

  private:
    // Declared before use_, which is constructed from it and, in reverse order, destroyed before
    // it.
    pc::Machine machine_;
    pc::UseMachine use_;
};

class SceneWithKeyWaiting : public Scene {
  protected:
    SceneWithKeyWaiting() : Scene(0) {}
};

TEST(PulseRadius, SwingsBetween30And270) {
    EXPECT_EQ(intro::pulse_radius(171), 55); // scene 1's first frame
    EXPECT_EQ(intro::pulse_radius(350), 30); // where a complete scene 1 leaves it
    // 171 to 350 is 180 values, one for each frame of scene 1.
    for (std::int16_t xy2 = 171; xy2 <= 350; ++xy2) {
        EXPECT_GE(intro::pulse_radius(xy2), 30) << xy2;
        EXPECT_LE(intro::pulse_radius(xy2), 270) << xy2;
    }
}

TEST_F(Scene, CubeTurnsTheReferenceAfreshEveryFrame) {
    std::int16_t loppu = 0, kaanto = 0;
    intro::scene5(loppu, kaanto);
    EXPECT_EQ(shown(), intro::scene_length(5));
    EXPECT_EQ(loppu, intro::scene_length(5));
    EXPECT_EQ(kaanto, 320); // the last frame turns by 320 mod 256 = 64
    for (int j = 0; j < 8; ++j) {
        // A copy of the untouched corner, turned once by the last frame's angle: box matches only
        // if turns do not add up from frame to frame.
        intro::xyz want = intro::box2[j];
        want.kaanna(0, 64, 64);
        want.laske_xyz();
        // Comparing bits is stricter than comparing floats, which would take 0.0 and -0.0 as
        // equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(intro::box[j].x),
                  std::bit_cast<std::uint32_t>(want.x));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(intro::box[j].y),
                  std::bit_cast<std::uint32_t>(want.y));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(intro::box[j].z),
                  std::bit_cast<std::uint32_t>(want.z));
        EXPECT_EQ(intro::box[j].scrx, want.scrx);
        EXPECT_EQ(intro::box[j].scry, want.scry);
    }
}

TEST_F(Scene, RingsTurnInScenesSixAndSevenOnly) {
    intro::getchars(static_cast<signed char>(255));
    std::int16_t loppu = 0, xy = 0;
    intro::scene6(loppu, xy);
    EXPECT_EQ(xy, 100);
    // Only loppu starts again; xy carries over, so scene 7 goes from 100 to 200.
    loppu = 0;
    intro::scene7(loppu, xy);
    EXPECT_EQ(xy, 200);
    loppu = 0;
    intro::scene8(loppu, xy);
    EXPECT_EQ(xy, 200);
    EXPECT_EQ(shown(), intro::scene_length(6) + intro::scene_length(7) + intro::scene_length(8));
}

TEST_F(SceneWithKeyWaiting, PolledScenesShowNothingButSceneFourRunsThrough) {
    std::int16_t loppu = 0, kaanto = 0, xy = 0, txtc = 0;
    intro::scene5(loppu, kaanto);
    intro::scene6(loppu, xy);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(kaanto, 0);
    EXPECT_EQ(xy, 0);
    intro::getchars1(static_cast<signed char>(255));
    intro::getchars2(static_cast<signed char>(128));
    intro::scene4(loppu, txtc, "x");
    EXPECT_EQ(shown(), intro::scene_length(4));
    EXPECT_EQ(loppu, intro::scene_length(4));
    EXPECT_EQ(txtc, 100);
}

} // namespace
