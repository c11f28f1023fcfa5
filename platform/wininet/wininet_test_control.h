// Test hooks of the WinINet stand-in: which certificates HTTPS trusts, and handle faults.
#pragma once

#include <cstdint>

namespace WininetTestControl {

// Trust only the certificates of this PEM file for HTTPS (null or "": back to the default,
// which is the CURL_CA_BUNDLE environment variable when set, else the system trust store).
void SetCaBundle(const char* path);

// Closes every open session handle behind its owner's back, so that the next call made with one
// fails with ERROR_INVALID_HANDLE. Returns how many were closed.
int CloseSessionHandles();

// Handles of every kind currently open.
int OpenHandleCount();

// Requests of the process that have ended (closed after their transfer, or refused as they
// were made), counted from the start.
int EndedRequestCount();
// Requests of the process whose transfer has begun, its time-outs running from then on, counted
// from the start: a test moves the transfer clock past a limit only once this has counted the
// request.
int StartedRequestCount();

// A program may offer how many of its HTTP requests have ended as it sees them (their outcome
// there for their owner to read), which comes after the close that EndedRequestCount counts;
// a harness waits for a program's replies by it. Until one is offered it is EndedRequestCount.
void OfferProgramEndedCount(int (*count)());
int ProgramEndedRequestCount();

// Moves the transfer clock (InternetTransferTime) on, which under the manual clock stands still
// otherwise.
void AdvanceTransferClock(uint32_t ms);

}  // namespace WininetTestControl
