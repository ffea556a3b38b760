/// Decides whether a node is split, and where.
#pragma once

#include <span>

#include "raytrace/build/split_cost.h"
#include "raytrace/build/workspace.h"

namespace zel {

/// What a split must save to be made, in leaf costs per piece.
float qualityFactorOf(float quality);

/// The split of a node with one piece or more; its `axis` is kNoAxis when the node stays a leaf.
SplitCandidate findBestSplit(std::span<const Patch> patches, const Box& box,
                             const std::array<AxisArrays, kAxes>& axisArrays, float qualityFactor);

}  // namespace zel
