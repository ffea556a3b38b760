/// Linear and cubic resizing. Each source plane that is needed is resampled along x and y once, into
/// a ring of buffers; a destination plane is then a blend of two or four of them.
#pragma once

#include "volume/resize/job.h"

namespace zel::resize {

template <class T>
void linearPass(const Job<T>& job, WorkBuffer work);

template <class T>
void cubicPass(const Job<T>& job, WorkBuffer work);

}  // namespace zel::resize
