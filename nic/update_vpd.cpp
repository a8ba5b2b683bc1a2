#include "nic/update_vpd.h"

#include "nic/family_layout.h"
#include "nic/family_table.h"
#include "nic/module_walk.h"
#include "nic/nvm_words_read.h"
#include "nic/worker_state.h"
#include "vpd/vpd_record.h"
#include "platform/libc.h"

CUDL_ADAPTER_NODE *OpenListAdapter(WorkerState *state, uint32_t index, NAL_STATUS *status) {
  CUDL_ADAPTER_NODE *node = CudlGetAdapterByIndex(*state->ListHead, index);
  if (node == nullptr) {
    return nullptr;
  }
  NAL_DEVICE_LOCATION location;
  memcpy(&location, CudlGetAdapterLocation(node), sizeof(location));
  const NAL_STATUS result =
      CudlInitializeAdapter(&location, state->PciDevice, 1, CUDL_INIT_FLAGS_READ_MAC, node);
  if (status != nullptr) {
    *status = result;
  }
  return node;
}

NAL_ADAPTER_HANDLE OpenListAdapterHandle(WorkerState *state, uint32_t index) {
  NAL_STATUS status = NAL_SUCCESS;
  CUDL_ADAPTER_NODE *node = OpenListAdapter(state, index, &status);
  if (node == nullptr) {
    return nullptr;
  }
  // The open's status is not looked at: an adapter that came up with a
  // handle reports its own failures in the reads made through it, and one
  // without a handle is said to be missing by the caller.
  NAL_ADAPTER_HANDLE handle = CudlGetAdapterHandle(node);
  if (status != NAL_SUCCESS && handle == nullptr) {
    printf("CUDL Status error : %s.\n", NalGetStatusCodeDescription(status));
  }
  return handle;
}

void UseFileName(WorkerState *state, const char *name) {
  memset(state->FileName, 0, sizeof(state->FileName));
  strncpy(state->FileName, name, sizeof(state->FileName) - 1);
}

VpdAreaVerdict CheckVpdArea(const ControllerFamily *family, NAL_ADAPTER_HANDLE handle,
                            uint32_t vpdArea) {
  if (vpdArea < kLowestVpdArea) {
    return VPD_AREA_NONE;
  }
  const bool overEnableWord = family->EnableKind == VPD_ENABLE_FIXED_WORD &&
                              family->EnableWord >= vpdArea &&
                              family->EnableWord < vpdArea + VPD_NVM_WORDS;
  if (overEnableWord || OverlapsNvmWordsRead(handle, vpdArea, VPD_NVM_WORDS)) {
    return VPD_AREA_OVER_DATA;
  }
  return VPD_AREA_USABLE;
}

void ReportVpdAreaRefused(uint16_t nic, VpdAreaVerdict verdict) {
  if (verdict == VPD_AREA_OVER_DATA) {
    printf("NIC%d's VPD area lies over words that hold other data (the VPD-enable word, or words "
           "read for the record): its VPD structure is neither written nor read.\n",
           static_cast<int>(nic));
  } else {
    printf("NIC%d has no VPD area in its NVM: its VPD structure is neither written nor read.\n",
           static_cast<int>(nic));
  }
}

VpdAreaVerdict CheckAndReportVpdArea(const ControllerFamily *family, NAL_ADAPTER_HANDLE handle,
                                     uint32_t vpdArea, uint16_t nic) {
  const VpdAreaVerdict verdict = CheckVpdArea(family, handle, vpdArea);
  if (verdict != VPD_AREA_USABLE) {
    ReportVpdAreaRefused(nic, verdict);
  }
  return verdict;
}

void KeepVpdAreaClear(WorkerState *state) {
  if (!NoVpdArea(state) && state->Handle != nullptr) {
    state->AreaVerdict =
        CheckAndReportVpdArea(state->Family, state->Handle, state->VpdArea, state->Nic);
  }
}

namespace {

// Where the record lives, for the families that keep it behind a pointer
// word or in the module chain. Word 0 is never the record: an adapter whose
// NVM names no VPD area has none.
void LocateVpdArea(WorkerState *state) {
  if (state->Family->AreaKind == VPD_AREA_POINTER_WORD) {
    uint16_t pointer = static_cast<uint16_t>(state->VpdArea);
    const NAL_STATUS pointerStatus =
        ReadNvmWord(state->Handle, state->Family->VpdPointerWord, &pointer);
    state->VpdArea = pointer;
    // An open adapter whose pointer word cannot be read has no known VPD
    // area: the fixed fallback offset may hold other data of this NVM, so
    // the record is neither written nor read there.
    if (state->Handle != nullptr && pointerStatus != NAL_SUCCESS) {
      printf("Read VPD pointer FAILED. Error : %s\n", NalGetStatusCodeDescription(pointerStatus));
      state->AreaVerdict = VPD_AREA_NONE;
    }
  } else if (state->Family->AreaKind == VPD_AREA_MODULE_CHAIN) {
    if (state->Handle != nullptr) {
      uint16_t vpdArea = 0;
      getTLV_ESeries_LAN_Ptr(state->Handle, &state->MacArea, &vpdArea);
      state->VpdArea = vpdArea;
      state->AreaVerdict = state->VpdArea == 0 ? VPD_AREA_NONE : VPD_AREA_USABLE;
    }
  }
  // A pointer or a chain may place the record over the NVM's control words
  // and its checksum word (word 0 included), which is no VPD area either, or
  // over the enable word or the words that located it, which the record must
  // not overwrite.
  if (state->Handle != nullptr && !NoVpdArea(state)) {
    state->AreaVerdict = CheckVpdArea(state->Family, state->Handle, state->VpdArea);
  }
}

}  // namespace

void UpdateVpd(uint16_t nic, bool dump, bool import, VpdTextFields texts, int32_t controllerType,
               CUDL_ADAPTER_NODE **listHead) {
  WorkerState state;
  memset(&state, 0, sizeof(state));
  state.Nic = nic;
  state.Type = controllerType;
  state.ListHead = listHead;
  state.Texts = texts;
  state.ImportRequested = import;
  memset(&state.Record, 0xFF, sizeof(state.Record));

  ForgetNvmWordsRead();
  FindSiblingNics(nic, &state.LanCount, state.NicList, listHead);
  state.Family = FamilyFor(controllerType);
  if (state.Family == nullptr) {
    return;
  }
  state.VpdArea = state.Family->FirstVpdArea;
  const uint32_t listSize = CudlCountAdapters(*listHead);
  if (listSize == 0 || nic == 0 || nic > listSize) {
    return;
  }
  state.MultiController = IsMultiControllerCard(nic, listHead, &state.SubsystemId);
  state.Card = CardFor(state.SubsystemId, controllerType);

  // Open the selected NIC with its own configuration image.
  state.SelectedNode = CudlGetAdapterByIndex(*listHead, nic - 1u);
  state.PciDevice = CudlGetAdapterPciDevice(state.SelectedNode);
  NAL_STATUS status = NAL_SUCCESS;
  OpenListAdapter(&state, nic - 1u, &status);
  if (status != NAL_SUCCESS) {
    printf("CUDL Status error : %s.\n", NalGetStatusCodeDescription(status));
  }
  state.Handle = CudlGetAdapterHandle(state.SelectedNode);

  LocateVpdArea(&state);
  if (NoVpdArea(&state) && (import || dump)) {
    ReportVpdAreaRefused(nic, state.AreaVerdict);
  }

  if (import) {
    ImportAndWriteVpd(&state);
  }
  if (dump) {
    DumpStoredVpd(&state);
  }
  CudlReleaseAdapter(state.SelectedNode);
}
