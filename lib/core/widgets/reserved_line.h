#pragma once

// A message line that keeps its height while it has nothing to say, so a message that appears
// moves nothing under the pointer. The line stays shown; an empty text leaves it blank.

class QLabel;

// Reserves one line of `label`'s font now and whenever its font or style changes.
void reserveMessageLine(QLabel *label);

// The height of one line of `label` in either language, margins included: what a kept line takes.
int messageLineHeight(const QLabel *label);
