// The pattern effects: what each effect does at the row tick and at the other ticks
// of its row, for the channel in hand with its cell in CurrentCell.
#pragma once

namespace player {

void RowTickAction(int ch);
void TickAction(int ch);

}  // namespace player
