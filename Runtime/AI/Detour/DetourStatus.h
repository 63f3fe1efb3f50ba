// Status words of the navigation calls: a top bit for success, failure or a
// search still running, and detail bits saying why.
#pragma once

#include <cstdint>

namespace Nav
{
typedef uint32_t dtStatus;

const dtStatus DT_FAILURE = 1u << 31;
const dtStatus DT_SUCCESS = 1u << 30;
const dtStatus DT_IN_PROGRESS = 1u << 29;
const dtStatus DT_STATUS_DETAIL_MASK = 0x00ffffffu;
const dtStatus DT_WRONG_MAGIC = 1u << 0;
const dtStatus DT_WRONG_VERSION = 1u << 1;
const dtStatus DT_OUT_OF_MEMORY = 1u << 2;
const dtStatus DT_INVALID_PARAM = 1u << 3;
const dtStatus DT_BUFFER_TOO_SMALL = 1u << 4;
const dtStatus DT_OUT_OF_NODES = 1u << 5;
const dtStatus DT_PARTIAL_RESULT = 1u << 6;

inline bool dtStatusSucceed(dtStatus status) { return (status & DT_SUCCESS) != 0; }
inline bool dtStatusFailed(dtStatus status) { return (status & DT_FAILURE) != 0; }
inline bool dtStatusInProgress(dtStatus status) { return (status & DT_IN_PROGRESS) != 0; }
inline bool dtStatusDetail(dtStatus status, dtStatus detail) { return (status & detail) != 0; }
}  // namespace Nav
