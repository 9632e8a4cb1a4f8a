// Every picture the demo shows, one maker per picture or family.
#pragma once

#include "assets.h"
#include "image.h"

namespace artgen {

Picture make_pr1(const Assets& assets);       // opening card: the group's name
Picture make_pr2(const Assets& assets);       // second card: "presents"
Picture make_made_by(const Assets& assets);   // credits: code and graphics
Picture make_made_by2(const Assets& assets);  // credits: music
Picture make_title(const Assets& assets);     // built-in title (moon3256)
Picture make_logo(const Assets& assets);      // built-in logo (iv)
Picture make_test(const Assets& assets);      // colour-cycling tunnel on a test card
Picture make_patch(const Assets& assets);     // landscape
Picture make_quella7(const Assets& assets);   // planet scene
Picture make_quella72(const Assets& assets);  // the same scene at another hour
Picture make_merinda3(const Assets& assets);  // 64-level relief for the grey ramps
Picture make_moneybag(const Assets& assets);  // indices 1..64 by shade, no palette file

}  // namespace artgen
