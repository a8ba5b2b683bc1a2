// What the per-adapter worker keeps for one call, shared by its steps: the
// import and write, the dump of the stored record, and the second
// controller's record and dump.
#ifndef QUILLAR_NIC_WORKER_STATE_H
#define QUILLAR_NIC_WORKER_STATE_H

#include <stdint.h>

#include "nic/card_table.h"
#include "nic/card_topology.h"
#include "nic/controller_type.h"
#include "nic/family_table.h"
#include "nic/mac_readers.h"
#include "platform/sdk/nal_sdk.h"
#include "vpd/vpd_types.h"

// Whether a VPD area can take a record, and if not, why.
enum VpdAreaVerdict : uint8_t {
  VPD_AREA_USABLE = 0,
  VPD_AREA_NONE = 1,       // the NVM names none, or names one below word 0x40
  VPD_AREA_OVER_DATA = 2,  // it lies over the VPD-enable word or words read for other data
};

// Whether a further or second controller belongs to the chosen NIC's card.
enum CardMembership : uint8_t {
  CARD_MEMBER = 0,
  CARD_OTHER = 1,               // another card's: its ports are not taken
  CARD_MEMBERSHIP_UNKNOWN = 2,  // its identity could not be read
};

// What the import decided about the second controller. The dump in the same
// run keeps it, so that nothing the import said of that controller is undone:
// a controller it did not take stays untaken, a VPD area it refused is not
// read, and a record it did not write is not dumped over the operator's
// information file.
typedef struct {
  bool Decided;                 // the second adapter was opened and judged
  CardMembership Membership;
  NAL_VENDOR_INFO Identity;     // names a controller that is not taken
  NAL_STATUS IdentityStatus;    // the identity read's status; its line when failed
  VpdAreaVerdict Area;          // its VPD area, once judged
  uint32_t VpdArea;             // where its module chain put that area
  bool RecordWritten;           // the import wrote and committed its record
} SecondControllerVerdict;

// Size of the file-name buffer that holds the information file in use.
#define WORKER_FILE_NAME_SIZE 80

// One VPD record as the NVM holds it (97 words) and as the builder and the
// dumps see it (195 bytes), with one spare byte: whole words that cover the
// record.
#define VPD_RECORD_BUFFER_WORDS ((VPD_IMAGE_SIZE + 1) / 2)
typedef union {
  uint16_t Words[VPD_RECORD_BUFFER_WORDS];
  VpdImage Image;
  uint8_t Bytes[VPD_RECORD_BUFFER_WORDS * 2];
} VpdRecordBuffer;

typedef struct {
  // Arguments, and the row of the chosen NIC's family.
  uint16_t Nic;
  int32_t Type;
  const ControllerFamily *Family;
  CUDL_ADAPTER_NODE **ListHead;
  VpdTextFields Texts;
  bool ImportRequested;  // the command line holds "/I"

  // The card: its ports, subsystem ID and whether it carries further
  // controllers. OwnPorts: how many of the chosen controller's ports the
  // record carries, from slot 1; a further controller's follow them.
  uint16_t LanCount;
  uint32_t OwnPorts;
  uint16_t NicList[NIC_LIST_MAX];
  uint32_t SubsystemId;
  bool MultiController;
  const CardRow *Card;

  // The selected adapter.
  CUDL_ADAPTER_NODE *SelectedNode;
  PCI_DEVICE *PciDevice;
  NAL_ADAPTER_HANDLE Handle;

  // Where the record and the MAC addresses live in the NVM. A VPD area of 0
  // after the adapter was opened and searched means it has none. Once the
  // area is given up, the verdict says why, and it is neither written nor
  // read.
  uint32_t VpdArea;
  uint16_t MacArea;
  VpdAreaVerdict AreaVerdict;

  // The record's ingredients and the record.
  MacAddressList Macs;
  EepromVersionText Version;
  VpdRecordBuffer Record;
  char FileName[WORKER_FILE_NAME_SIZE];
  bool Built;
  // What the readers of the record's version text and port addresses got:
  // a record with a field that could not be read is built and saved, but
  // not written to the NVM.
  MacReadResult Reads;

  // The second controller of a two-controller card.
  SecondControllerVerdict Second;
} WorkerState;

// Opens the list entry at a 0-based index as the worker opens every adapter
// (a copy of its location, the selected NIC's configuration image, the read-
// MAC flag). Returns the node, or null when the list has no such entry; the
// status of the open goes to *status when it is given.
CUDL_ADAPTER_NODE *OpenListAdapter(WorkerState *state, uint32_t index, NAL_STATUS *status);

// The handle of the list entry at a 0-based index after opening it; null when
// there is no such entry or the open gave no handle.
NAL_ADAPTER_HANDLE OpenListAdapterHandle(WorkerState *state, uint32_t index);

// Whether the controller at the 0-based list index `index` (opened, with
// `handle`), which the list places right before (`before`) or after the
// chosen NIC's own ports, is one of the chosen NIC's card: it sits on the
// chosen NIC's PCI segment and bus, or before the chosen ports on the bus
// right below (OnCardBuses); never on another PCI segment; or else it
// reports the chosen NIC's subsystem vendor ID and subsystem ID. Its
// identity is read (into *identity, else all zero; the read's status into
// *identityStatus) only when its place does not decide that it is the
// card's.
CardMembership FurtherControllerMembership(const WorkerState *state, NAL_ADAPTER_HANDLE handle,
                                           uint32_t index, bool before, NAL_VENDOR_INFO *identity,
                                           NAL_STATUS *identityStatus);

// The same for the second controller's list entry at `index`: never the
// card's unless it is a port of the controller that follows the chosen NIC's
// ports; its identity is then read only to name it.
CardMembership SecondControllerMembership(const WorkerState *state, NAL_ADAPTER_HANDLE handle,
                                          uint32_t index, NAL_VENDOR_INFO *identity,
                                          NAL_STATUS *identityStatus);

// The controller that a line about a controller that is not taken names.
enum ControllerRole : uint8_t {
  FURTHER_CONTROLLER = 0,  // its ports would go into the chosen NIC's record
  SECOND_CONTROLLER = 1,   // it would get a record of its own
};

// Says that the controller at NIC<nic> is not taken for one of the chosen
// NIC's card: it is another card's (named by its identity), or its identity
// could not be read (the read's status is not success).
void ReportControllerNotTaken(uint32_t nic, ControllerRole role, const NAL_VENDOR_INFO &identity,
                              NAL_STATUS identityStatus);

// Copies a file name into the worker's file-name buffer.
void UseFileName(WorkerState *state, const char *name);

// Writes 97 words of a record at the VPD area: the SDK's run write, then the
// word-by-word write when that fails. Returns the status of the write that
// counted; *written tells how many words of the record that write wrote.
NAL_STATUS WriteVpdWords(NAL_ADAPTER_HANDLE handle, uint32_t vpdArea, const VpdRecordBuffer *record,
                         NAL_STATUS *runStatus, uint32_t *written);

// Reads 97 words of the VPD area into a record: the SDK's run read, then the
// word-by-word read when that fails. Returns the run read's status.
NAL_STATUS ReadVpdWords(NAL_ADAPTER_HANDLE handle, uint32_t vpdArea, VpdRecordBuffer *record);

// What a controller's record write prints and names, besides the worker's
// VPD area, LAN count and part number.
typedef struct {
  NAL_ADAPTER_HANDLE Handle;
  const VpdRecordBuffer *Record;
  // Show the outcome of a refused run write and of the checksum update
  // (a failed update is shown in any case).
  bool ShowsSteps;
  uint16_t Nic;        // the NIC that a failed checksum update or a partial write names
  uint16_t SingleNic;  // the NIC that the one-port line names
  const char *Ports;   // the ports that the several-port line names
} RecordWrite;

// Writes the record at the VPD area (run write, then word by word), has the
// checksum updated and says how far it got; with a LAN count above 1 the
// part number gets its terminating zero before it is printed. True when the
// record is written and committed.
bool WriteAndCommitRecord(WorkerState *state, const RecordWrite &write);

// The "/I" step: import, read version and MAC addresses, enable VPD, build,
// save, write and update the checksum; then the second controller's record
// where the card has one.
void ImportAndWriteVpd(WorkerState *state);

// The "/D" step: dump the stored (or just built) record, then the second
// controller's where the card has one.
void DumpStoredVpd(WorkerState *state);

// Says that a dump's information file could not be created or written, so
// that it is never taken for saved.
void ReportDumpNotSaved(const char *fileName);

// Whether a VPD area can take a record on this controller: it is named and
// at or above word 0x40 (below lie the control words and the checksum word),
// and it lies neither over the family's fixed VPD-enable word nor over a
// word this run read through the handle for other data.
VpdAreaVerdict CheckVpdArea(const ControllerFamily *family, NAL_ADAPTER_HANDLE handle,
                            uint32_t vpdArea);

// Whether the selected adapter's VPD area has been given up.
inline bool NoVpdArea(const WorkerState *state) { return state->AreaVerdict != VPD_AREA_USABLE; }

// Says why NIC<n>'s VPD area is not used: it has none, or it lies over
// words that hold other data.
void ReportVpdAreaRefused(uint16_t nic, VpdAreaVerdict verdict);

// CheckVpdArea, followed by NIC<n>'s line when the area is not used.
VpdAreaVerdict CheckAndReportVpdArea(const ControllerFamily *family, NAL_ADAPTER_HANDLE handle,
                                     uint32_t vpdArea, uint16_t nic);

// After the import's reads: the selected adapter's VPD area is given up
// (with its line) when it lies over words read for other data.
void KeepVpdAreaClear(WorkerState *state);

// Says which of the record's fields could not be read (the version text,
// port addresses), so the NIC's NVM keeps its stored record.
void ReportFieldsNotRead(const MacReadResult &reads, uint16_t nic);

// Says that a VPD-enable word written for a record that is not committed is
// not committed either.
void ReportEnableNotCommitted();

// Says what a failed checksum update left: on a write-through family the new
// words stand with a stale checksum; on a staging family nothing is committed.
void ReportChecksumNotUpdated(const ControllerFamily *family, uint16_t nic);

// Says that a write-through family's NVM holds (certain) or may hold the
// first words of a record whose write stopped, with its checksum not
// updated.
void ReportPartlyWritten(uint16_t nic, bool certain);

// Saves the record as "VPD.bin" and says so when it could not be written
// completely.
void SaveRecordBinary(const VpdImage *record);

// Whether the card carries a second controller with a record of its own.
bool HasSecondController(const WorkerState *state);

// The second controller's record (after the first import) and its dump
// (after the first dump).
void WriteSecondControllerVpd(WorkerState *state);
void DumpSecondControllerVpd(WorkerState *state);

#endif  // QUILLAR_NIC_WORKER_STATE_H
