#include "game/frame_loop.h"

#include <cstdint>
#include <string_view>

#include "game/balls.h"
#include "game/game_main.h"
#include "game/harpoon.h"
#include "game/render.h"
#include "game/run_journal.h"
#include "game/state.h"
#include "modules/clock.h"
#include "modules/graphics.h"
#include "modules/keyboard.h"
#include "modules/run_observer.h"
#include "platform/graph.h"
#include "platform/pc.h"

namespace prog {

namespace {

// "Bölüm 1 : BITTI" in code page 437: ö is 94h, ü is 81h.
constexpr std::string_view kLevelCaption = "B\x94l\x81m 1 : BITTI";

// Every ball shares the horizontal speed of the new stepSize, in play or not.
void SetBallSpeeds() {
  ForEachSlot(1, kBallSlots, [] { balls[ballIndex].speedX = stepSize * 20; });
}

}  // namespace

void FrameLoop() {
  for (;;) {
    // Nothing is live here but the game's variables: the place a state's checkpoint is taken.
    AtFrameLoopTop();
    if (runObserver) runObserver->frameBegin();

    // The bars, redrawn every frame because erased sprites leave holes in them.
    graph::Bar(100, 50, 103, 100);
    graph::Bar(200, 100, 300, 103);

    // At most one character a frame.
    lastKey = pc::KeyPressed() ? pc::ReadKey() : 0;
    if (runObserver) runObserver->key(lastKey);
    if (lastKey == '+') {
      stepSize = stepSize * 1.2L;
      SetBallSpeeds();
    }
    if (lastKey == '-') {
      stepSize = Divide(stepSize, 1.3L);
      SetBallSpeeds();
    }

    // Each sum is formed in 32 bits; playerX keeps its low 16. Both arrows held cancel.
    if (Observed(Input::Left, keyLeft)) {
      playerX = Low16(std::int64_t{playerX} - Round(stepSize * 30));
    }
    if (Observed(Input::Right, keyRight)) {
      playerX = Low16(std::int64_t{playerX} + Round(stepSize * 30));
    }
    if (playerX < 0) playerX = 0;
    if (playerX > 300) playerX = 300;

    allCleared = true;
    UpdateBalls();
    if (allCleared) {
      // The end is decided here; the caption and its wait for a key are part of it.
      if (runObserver) runObserver->ending(Ending::LevelComplete);
      ShowLevelComplete();
      ShutDown();
    }

    UpdateHarpoon();
    frameCount = Low16(frameCount + 1);
    UpdateBonus();

    RenderFrame();

    // The remainder takes the sign of frameCount, so negative multiples of 50 count too.
    if (frameCount % 50 == 0) {
      graph::SetColor(15);
      const Single rate = ToSingle(Divide(50, Clock() - fpsClock));
      DrawCaption(30, 30, NumberToText(rate));
      fpsClock = Clock();
    }

    // Slow motion: the balls' horizontal speed stays as it is.
    if (Observed(Input::RightShift, keyRightShift)) stepSize = 0.05L;

    const bool escape = Observed(Input::Escape, keyEscape);
    if (runObserver) runObserver->frameEnd();
    if (escape) {
      if (runObserver) runObserver->ending(Ending::Escape);
      ShutDown();
    }
  }
}

void ShowLevelComplete() {
  graph::SetTextStyle(graph::SansSerifFont, graph::HorizDir, 5);
  graph::SetTextJustify(graph::CenterText, graph::CenterText);
  // No colour is set: the caption takes what the last frame left, colour 1 in write mode 1 from
  // RenderFrame, or 15 after a frame-rate caption.
  graph::OutTextXY(graph::GetMaxX() / 2, graph::GetMaxY() / 2, kLevelCaption);
  // The original tests the keyboard buffer in a loop until a character waits. The platform's
  // wait blocks until then instead, and goes on at once when no source can ever supply a key
  // (a headless run without input left, a replay), so that such a run does not hang here.
  pc::WaitKeyWaiting();
}

}  // namespace prog
