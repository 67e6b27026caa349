// The sixteen transition procedures, in catalogue order.
#pragma once

#include "erasefx/erasefx.h"

namespace efx {

void ERASEFX_CALL Erase(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL EraseSlide(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL Bar(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL Drop(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL FourTriangle(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL NTriangle(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL Triangle2(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL Triangle3(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL TrCirque(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL Blind(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL Turn(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL Roll(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL RollRightTop(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL Wind(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL MoveRect1(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);
void ERASEFX_CALL MoveRect2(TransFrame *out, const TransFrame *from, const TransFrame *to, TransProgress *progress);

}  // namespace efx
