// The per-controller-type table: how the NVM takes writes, starting VPD area
// and VPD-enable bit.
#include "nic/family_layout.h"

#include "nic/controller_type.h"

namespace {

// One row per supported controller type, each type appearing once; CONTROLLER_UNSUPPORTED (0) has
// no row, so every lookup for it falls through to null.
const FamilyLayout kFamilyLayouts[] = {
    {CONTROLLER_X540, NVM_WRITES_STAGED, 0x700, VPD_ENABLE_NONE, 0, 0},
    {CONTROLLER_I350, NVM_WRITES_THROUGH, 0x1700, VPD_ENABLE_NONE, 0, 0},
    {CONTROLLER_X710, NVM_WRITES_STAGED, 0x40A, VPD_ENABLE_WORD_FROM_CAP, 0, 0},
    {CONTROLLER_XXV710, NVM_WRITES_STAGED, 0x40A, VPD_ENABLE_WORD_FROM_CAP, 0, 0},
    {CONTROLLER_X550, NVM_WRITES_STAGED, 0x55B, VPD_ENABLE_FIXED_WORD, 0x118, 0},
    {CONTROLLER_82599, NVM_WRITES_THROUGH, 0x248, VPD_ENABLE_NONE, 0, 0},
    {CONTROLLER_I210, NVM_WRITES_STAGED, 0x5F8, VPD_ENABLE_FIXED_WORD, 10, 12},
    {CONTROLLER_E810, NVM_WRITES_STAGED, 0, VPD_ENABLE_NONE, 0, 0},
    {CONTROLLER_E830, NVM_WRITES_STAGED, 0, VPD_ENABLE_NONE, 0, 0},
    {CONTROLLER_E610, NVM_WRITES_STAGED, 0, VPD_ENABLE_NONE, 0, 0},
};

}  // namespace

// Linear search of the table; because no type repeats, row order never changes the result.
const FamilyLayout *FamilyLayoutFor(int32_t controllerType) {
  for (const FamilyLayout &layout : kFamilyLayouts) {
    if (layout.ControllerType == controllerType) {
      return &layout;
    }
  }
  return nullptr;
}

// True only for the I350 and 82599 rows; an unknown type counts as not writing through.
bool WritesThrough(int32_t controllerType) {
  const FamilyLayout *layout = FamilyLayoutFor(controllerType);
  return layout != nullptr && layout->Writes == NVM_WRITES_THROUGH;
}

// For example, CONTROLLER_I210 gives 0x5F8, while E810, E830, E610 and any unknown type all give
// 0, so this value alone does not tell them apart.
uint32_t InitialVpdArea(int32_t controllerType) {
  const FamilyLayout *layout = FamilyLayoutFor(controllerType);
  return layout != nullptr ? layout->InitialVpdArea : 0;
}
