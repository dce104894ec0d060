#include "game/game_main.h"

#include <algorithm>
#include <cstdint>

#include "game/frame_loop.h"
#include "game/render.h"
#include "game/state.h"
#include "modules/clock.h"
#include "modules/graphics.h"
#include "modules/keyboard.h"
#include "modules/run_observer.h"
#include "platform/graph.h"
#include "platform/pc.h"

namespace prog {

namespace {

constexpr std::size_t kScreenBytes = 64000;

// The time of day falls back to 0 at midnight.
constexpr long double kSecondsPerDay = 86400;

// Copies the whole 2,800-byte image field of one slot to others.
void CopyBallImage(std::int16_t from, std::int16_t first, std::int16_t last) {
  ForEachSlot(first, last, [from] { balls[ballIndex].image = balls[from].image; });
}

}  // namespace

void CalibrateStepSize() {
  ballIndex = 0;
  // The first reading is kept in stepSize itself until the quotient replaces it; it is widened
  // once, not for each of the loop's two uses of each reading.
  stepSize = Clock();
  const long double first = stepSize;
  // Counted in 32 bits: a machine that reads the time of day more than 32,767 times a second
  // would overflow the original's 16-bit counter. A reading below the first one means midnight
  // has passed, so a day is added to it and the second still ends.
  // The readings that give the last one's value again go the same way through the loop: they
  // are counted at once, up to the next that can differ.
  constexpr std::int32_t kCountLimit = 1 << 30;
  std::int32_t count = 0;
  long double t;
  do {
    ++count;
    t = Clock();
    if (t < first) t += kSecondsPerDay;
    if (t - first < 1.0L) count += RepeatClock(kCountLimit - count);
  } while (t - first < 1.0L);
  if (runObserver) runObserver->calibrated(count);
  ballIndex = Low16(count);
  stepSize = Divide(150, count);
  if (stepSize < 0.1L) stepSize = 0.1L;
}

void GameMain() {
  // Video memory is cleared before the graphics mode is set.
  std::fill_n(pc::VideoWindow(), kScreenBytes, std::uint8_t{0});

  fpsClock = 0;
  lives = 5;

  pc::WriteLn("Palet hatasi var...");
  pc::Delay(2000);

  StartGraphics(0, "");
  graph::ClearDevice();

  LoadPicture("resim5", playerImage);
  LoadPicture("resim8", lifeImage);
  LoadPicture("resim8", harpoonImage);
  LoadPicture("resim7", bonusImage);
  LoadPicture("resim6", shieldImage);
  LoadPicture("resim2", balls[1].image);
  LoadPicture("resim3", balls[2].image);
  LoadPicture("resim4", balls[4].image);

  // The smallest balls' sprite is drawn on the screen and captured. The fill is the library's
  // default after StartGraphics: solid, in the highest colour. The disc stays in the top-left
  // corner for the whole game.
  graph::SetColor(5);
  graph::Circle(10, 10, 4);
  graph::FloodFill(10, 10, 5);
  graph::GetImage(6, 7, 15, 13, balls[8].image.data(), balls[8].image.size());

  CopyBallImage(2, 3, 3);
  CopyBallImage(4, 5, 7);
  CopyBallImage(8, 9, 15);

  InstallKeyboard();
  pc::Randomize();
  frameCount = 0;
  CalibrateStepSize();

  maxVerticalSpeed = 50;
  gravity = 8;
  playerX = 160;
  bonusActive = false;
  shieldActive = false;

  balls[1].width = 33;
  balls[1].height = 31;
  ForEachSlot(2, 3, [] {
    balls[ballIndex].width = 25;
    balls[ballIndex].height = 21;
  });
  ForEachSlot(4, 7, [] {
    balls[ballIndex].width = 14;
    balls[ballIndex].height = 12;
  });
  ForEachSlot(8, 15, [] {
    balls[ballIndex].width = 8;
    balls[ballIndex].height = 7;
  });

  // The first ball starts below its floor line, falling to the right.
  Ball& first = balls[1];
  first.active = true;
  first.x = 200;
  first.y = 200;
  first.launchY = 200;
  first.dirX = +1;
  first.dirY = +1;
  first.launchSpeed = -40;
  first.speedX = stepSize * 20;
  first.speedY = first.launchSpeed;
  first.flightTime = 0;

  harpoonX = Low16(playerX + 21);
  harpoonY = -100;
  ForEachSlot(2, kBallSlots, [] { balls[ballIndex].active = false; });
  harpoonActive = false;

  // The border, in the colour still set for the disc.
  graph::Rectangle(0, 20, graph::GetMaxX(), graph::GetMaxY());
  for (int i = 1; i <= lives; ++i) DrawSprite(static_cast<std::int16_t>(35 * i), 1, lifeImage);
  // The fill of the bars of every frame.
  graph::SetFillStyle(graph::SolidFill, 15);

  FrameLoop();
}

void ShutDown() {
  graph::CloseGraph();
  RestoreKeyboard();
  pc::Halt(0);
}

void GameOverExit() {
  if (runObserver) runObserver->ending(Ending::GameOver);
  // The line is read and thrown away: the wait for Enter. The screen stays as it is meanwhile.
  pc::ReadLn();
  ShutDown();
}

}  // namespace prog
