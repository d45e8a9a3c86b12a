#pragma once
// The D2XX-shaped FTDI layer: the calls the instrument code makes on FTDI adapters, with the
// D2XX status codes, over two back ends chosen at run time:
//   - libftdi1 (default): real adapters, one list entry per channel of a multi-channel chip;
//   - virtual (SONAVIX_FTDI=virtual, or select_backend()): the emulated instrument, whose
//     devices register themselves in the registry of d2xx_virtual.h.
// Plain C++; every call is meant for one thread (the GUI thread). The libftdi1 back end runs
// one reader thread per open channel that never leaves this layer.
#include <cstddef>
#include <cstdint>
#include <string>

namespace sonavix {

using FT_STATUS = std::uint32_t;
using FT_HANDLE = std::uint32_t; // 0 = no device

// Status codes.
enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_OTHER_ERROR = 17,
};

// FT_ListDevices flags.
constexpr std::uint32_t FT_LIST_NUMBER_ONLY = 0x80000000u;
constexpr std::uint32_t FT_LIST_BY_INDEX = 0x40000000u;
// FT_OpenEx flags (also the "what" of FT_ListDevices by index).
constexpr std::uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr std::uint32_t FT_OPEN_BY_DESCRIPTION = 2;
constexpr std::uint32_t FT_OPEN_BY_LOCATION = 4;

// FT_Purge masks.
constexpr std::uint32_t FT_PURGE_RX = 1;
constexpr std::uint32_t FT_PURGE_TX = 2;

// Flow control masks.
constexpr std::uint16_t FT_FLOW_NONE = 0x0000;
constexpr std::uint16_t FT_FLOW_RTS_CTS = 0x0100;
constexpr std::uint16_t FT_FLOW_DTR_DSR = 0x0200;
constexpr std::uint16_t FT_FLOW_XON_XOFF = 0x0400;

// Bit modes.
constexpr std::uint8_t FT_BITMODE_RESET = 0x00;
constexpr std::uint8_t FT_BITMODE_SYNC_FIFO = 0x40;

// Modem status bits (low byte; the line status follows in the next byte).
constexpr std::uint32_t FT_MODEM_CTS = 0x10;
constexpr std::uint32_t FT_MODEM_DSR = 0x20;
constexpr std::uint32_t FT_MODEM_RI = 0x40;
constexpr std::uint32_t FT_MODEM_DCD = 0x80;

// Device types of the list.
enum : std::uint32_t {
    FT_DEVICE_BM = 0,
    FT_DEVICE_AM = 1,
    FT_DEVICE_100AX = 2,
    FT_DEVICE_UNKNOWN = 3,
    FT_DEVICE_2232C = 4,
    FT_DEVICE_232R = 5,
    FT_DEVICE_2232H = 6,
    FT_DEVICE_4232H = 7,
    FT_DEVICE_232H = 8,
    FT_DEVICE_X_SERIES = 9,
};

// Flags of a list entry.
constexpr std::uint32_t FT_FLAGS_OPENED = 1;

// One entry of the device list (100 bytes).
struct FT_Device_Info_Node {
    std::uint32_t Flags = 0;      // FT_FLAGS_OPENED: opened by this or another process
    std::uint32_t DeviceType = 0; // FT_DEVICE_...
    std::uint32_t ID = 0;         // vendor id << 16 | product id
    std::uint32_t LocID = 0;      // location id, 0 when unknown
    char SerialNumber[16] = {};   // zero-terminated
    char Description[64] = {};    // zero-terminated
    std::uint32_t DeviceHandle = 0; // our handle when opened by this process, else 0
};
static_assert(sizeof(FT_Device_Info_Node) == 100);

// EEPROM program data (the subset the instrument code can read or write).
struct FT_PROGRAM_DATA {
    std::uint32_t Signature1 = 0;          // 0
    std::uint32_t Signature2 = 0xFFFFFFFF; // 0xFFFFFFFF
    std::uint32_t Version = 0;             // 0 original, 1 second, 2 third chip generation
    std::uint16_t VendorId = 0;
    std::uint16_t ProductId = 0;
    char* Manufacturer = nullptr;   // caller's buffer of 64
    char* ManufacturerId = nullptr; // caller's buffer of 16
    char* Description = nullptr;    // caller's buffer of 64
    char* SerialNumber = nullptr;   // caller's buffer of 16
    std::uint16_t MaxPower = 0;     // mA
    std::uint16_t SelfPowered = 0;
    std::uint16_t RemoteWakeup = 0;
};

// --- back-end switch -------------------------------------------------------------------------

enum class FtdiBackend { libftdi, virtual_devices };

// The back end in use: SONAVIX_FTDI=virtual picks the virtual devices at first use, anything
// else the libftdi1 back end.
FtdiBackend active_backend();
// Switches the back end (tests, the program's emulator switch); closes every open handle.
void select_backend(FtdiBackend b);

// Text of the last failed call of this thread that had more to say than its status (an open
// refused for lack of permission names the device node and the missing access). Empty when the
// last call succeeded or has no detail.
std::string last_error_detail();

// --- device list ------------------------------------------------------------------------------

// Number of devices (a fresh enumeration; it also replaces the list of FT_CreateDeviceInfoList).
FT_STATUS FT_ListDevices(std::uint32_t* count); // FT_LIST_NUMBER_ONLY
// Serial number or description (what = FT_OPEN_BY_SERIAL_NUMBER / FT_OPEN_BY_DESCRIPTION) or
// location (FT_OPEN_BY_LOCATION, into *location) of device index, from the current list.
FT_STATUS FT_ListDevices(std::uint32_t index, char* buffer, std::size_t capacity, std::uint32_t what);
FT_STATUS FT_ListDevices(std::uint32_t index, std::uint32_t* location);

// Takes a fresh snapshot of the device list; count := its length.
FT_STATUS FT_CreateDeviceInfoList(std::uint32_t* count);
// Copies at most capacity entries of the snapshot into list; *count := the snapshot's length
// (which may exceed capacity: the caller then holds the first capacity entries).
FT_STATUS FT_GetDeviceInfoList(FT_Device_Info_Node* list, std::uint32_t capacity, std::uint32_t* count);
// One entry of the snapshot; serial needs 16 and description 64 bytes.
FT_STATUS FT_GetDeviceInfoDetail(std::uint32_t index, std::uint32_t* flags, std::uint32_t* type,
                                 std::uint32_t* id, std::uint32_t* location, char* serial,
                                 char* description, FT_HANDLE* handle);

// --- open and close ---------------------------------------------------------------------------

FT_STATUS FT_Open(int index, FT_HANDLE* handle);
// By serial number or description (zero-terminated text, exact match).
FT_STATUS FT_OpenEx(const char* text, std::uint32_t flags, FT_HANDLE* handle);
// By location (flags FT_OPEN_BY_LOCATION).
FT_STATUS FT_OpenEx(std::uint32_t location, std::uint32_t flags, FT_HANDLE* handle);
FT_STATUS FT_Close(FT_HANDLE h);

// --- data -------------------------------------------------------------------------------------

// Blocks until count bytes arrived or the read time-out passed; *got := bytes delivered.
FT_STATUS FT_Read(FT_HANDLE h, void* buffer, std::uint32_t count, std::uint32_t* got);
FT_STATUS FT_Write(FT_HANDLE h, const void* buffer, std::uint32_t count, std::uint32_t* written);
FT_STATUS FT_GetQueueStatus(FT_HANDLE h, std::uint32_t* rx_bytes);
FT_STATUS FT_GetStatus(FT_HANDLE h, std::uint32_t* rx_bytes, std::uint32_t* tx_bytes, std::uint32_t* event_status);
FT_STATUS FT_Purge(FT_HANDLE h, std::uint32_t mask);
// Milliseconds; 0 = no limit.
FT_STATUS FT_SetTimeouts(FT_HANDLE h, std::uint32_t read_ms, std::uint32_t write_ms);
FT_STATUS FT_SetUSBParameters(FT_HANDLE h, std::uint32_t in_size, std::uint32_t out_size);
FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, std::uint8_t ms);
FT_STATUS FT_GetLatencyTimer(FT_HANDLE h, std::uint8_t* ms);
// The synchronous FIFO mode is always entered from a reset bit mode; close and I/O errors reset.
FT_STATUS FT_SetBitMode(FT_HANDLE h, std::uint8_t mask, std::uint8_t mode);
FT_STATUS FT_GetBitMode(FT_HANDLE h, std::uint8_t* mode);
FT_STATUS FT_StopInTask(FT_HANDLE h);
FT_STATUS FT_RestartInTask(FT_HANDLE h);

// --- line -------------------------------------------------------------------------------------

FT_STATUS FT_SetBaudRate(FT_HANDLE h, std::uint32_t baud);
FT_STATUS FT_SetDivisor(FT_HANDLE h, std::uint16_t divisor);
// bits 7 or 8; stop 0 = 1 bit, 2 = 2 bits; parity 0 none, 1 odd, 2 even, 3 mark, 4 space.
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, std::uint8_t bits, std::uint8_t stop, std::uint8_t parity);
FT_STATUS FT_SetFlowControl(FT_HANDLE h, std::uint16_t mask, std::uint8_t xon, std::uint8_t xoff);
FT_STATUS FT_SetRts(FT_HANDLE h);
FT_STATUS FT_ClrRts(FT_HANDLE h);
FT_STATUS FT_SetDtr(FT_HANDLE h);
FT_STATUS FT_ClrDtr(FT_HANDLE h);
FT_STATUS FT_SetBreakOn(FT_HANDLE h);
FT_STATUS FT_SetBreakOff(FT_HANDLE h);
FT_STATUS FT_GetModemStatus(FT_HANDLE h, std::uint32_t* status);
FT_STATUS FT_SetChars(FT_HANDLE h, std::uint8_t event_char, std::uint8_t event_on, std::uint8_t error_char,
                      std::uint8_t error_on);
FT_STATUS FT_SetEventNotification(FT_HANDLE h, std::uint32_t mask, std::uint32_t event_handle);
FT_STATUS FT_SetResetPipeRetryCount(FT_HANDLE h, std::uint32_t count);
FT_STATUS FT_SetDeadmanTimeout(FT_HANDLE h, std::uint32_t ms);

// --- device -----------------------------------------------------------------------------------

FT_STATUS FT_ResetDevice(FT_HANDLE h);
FT_STATUS FT_ResetPort(FT_HANDLE h);
// The device re-enumerates; the handle stays usable.
FT_STATUS FT_CyclePort(FT_HANDLE h);
// serial needs 16 and description 64 bytes.
FT_STATUS FT_GetDeviceInfo(FT_HANDLE h, std::uint32_t* type, std::uint32_t* id, char* serial, char* description);
FT_STATUS FT_GetDriverVersion(FT_HANDLE h, std::uint32_t* version);
FT_STATUS FT_GetLibraryVersion(std::uint32_t* version);
// Driver reload and rescan have no counterpart here: they succeed and do nothing.
FT_STATUS FT_Reload(std::uint16_t vid, std::uint16_t pid);
FT_STATUS FT_Rescan();

// --- EEPROM -----------------------------------------------------------------------------------

FT_STATUS FT_EE_Read(FT_HANDLE h, FT_PROGRAM_DATA* data);
FT_STATUS FT_EE_Program(FT_HANDLE h, const FT_PROGRAM_DATA* data);
FT_STATUS FT_ReadEE(FT_HANDLE h, std::uint32_t word_address, std::uint16_t* value);
FT_STATUS FT_WriteEE(FT_HANDLE h, std::uint32_t word_address, std::uint16_t value);
FT_STATUS FT_EraseEE(FT_HANDLE h);
FT_STATUS FT_EE_UASize(FT_HANDLE h, std::uint32_t* size);
FT_STATUS FT_EE_UARead(FT_HANDLE h, std::uint8_t* data, std::uint32_t capacity, std::uint32_t* read);
FT_STATUS FT_EE_UAWrite(FT_HANDLE h, const std::uint8_t* data, std::uint32_t size);

} // namespace sonavix
