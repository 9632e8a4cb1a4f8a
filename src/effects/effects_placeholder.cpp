// Stand-ins until the effects land; each real effect lives in its own source.
#include "effects/effects.h"

namespace effects {
void GetRomFont() {}
void BuildWaveTable() {}
void RunSineScroller() {}
void RunTitle(uint8_t) {}
void InitStarfield() {}
void StarfieldFrame() {}
void SavePalette() {}
void RotateSavedPalette() {}
void FillBlock(uint16_t, uint16_t, uint8_t, uint16_t) {}
void FillRect(uint16_t, uint16_t, uint16_t, uint16_t, uint8_t) {}
void GreetingsScroller() {}
void MosaicZoom() {}
void CurtainDissolve(void (*)()) {}
void PaletteBandRotation() {}
void SetGreyRamp() {}
void GreyRampPass() {}
void SetBlueRamp() {}
void BlueRampPass() {}
void ResetEffects() {}
}  // namespace effects
