// The memory manager put in place of libjpeg's on every record: pools of blocks from
// AllocHybrid, returned with FreeHybrid, and virtual arrays held whole in such blocks.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/base/allocators.h"
#include "imaging/codecs/jpeg/jpeg_glue.h"

namespace calmora {

namespace {

// libjpeg-turbo's vector code loads its tables, rows and blocks as aligned whole vectors and
// may write whole vectors past a row's last sample: objects and rows start on this boundary,
// sample rows are rounded up to twice it, and every block keeps as much again after its data.
constexpr int64_t kAlignment = 64;
constexpr int64_t kRowRounding = 2 * kAlignment;
constexpr int64_t kTail = 2 * kAlignment;
// Small objects are carved from slabs of this size.
constexpr int64_t kSlabBytes = 16384;
// Far beyond any image libjpeg takes (65500 x 65500 pixels): a request above it is refused
// before its size could overflow.
constexpr int64_t kLargestRequest = int64_t{1} << 46;

std::atomic<jpeg_testing::THybridBlockHook> blockHook{nullptr};

// The start of every block of a pool.
struct PoolBlock {
  PoolBlock* Next;
  int64_t Bytes;  // asked of AllocHybrid
  int64_t Used;   // slabs: bytes of the data area handed out
  int64_t Size;   // bytes of the data area
};

// A virtual array, held whole once realised.
struct VirtualArray {
  VirtualArray* Next;
  JSAMPARRAY Samples;
  JBLOCKARRAY Blocks;
  bool IsBlocks;
  bool PreZero;
  JDIMENSION Width;  // samples or blocks per row
  JDIMENSION Rows;
  JDIMENSION MaxAccess;
  JDIMENSION FirstUndefined;  // rows from here on were never written
};

struct HybridMemory {
  jpeg_memory_mgr Pub;  // first: libjpeg sees only this
  // libjpeg's own manager: it holds what the record's creation allocated and is destroyed last.
  jpeg_memory_mgr* Library;
  PoolBlock* Pools[JPOOL_NUMPOOLS];
  PoolBlock* Slabs[JPOOL_NUMPOOLS];  // the slab small objects are carved from, per pool
  VirtualArray* Arrays;              // requested in the image pool, realised or not
  int64_t Bytes;                     // held in both pools
};

HybridMemory* Of(j_common_ptr info) { return reinterpret_cast<HybridMemory*>(info->mem); }

int64_t RoundUp(int64_t value, int64_t unit) { return (value + unit - 1) / unit * unit; }

uint8_t* DataOf(PoolBlock* block) {
  const auto at = reinterpret_cast<uintptr_t>(block) + sizeof(PoolBlock);
  return reinterpret_cast<uint8_t*>(RoundUp(static_cast<int64_t>(at), kAlignment));
}

void Report(void* block, int64_t bytes, bool taken) {
  if (const jpeg_testing::THybridBlockHook hook = blockHook.load(); hook != nullptr)
    hook(block, bytes, taken);
}

// Leaves libjpeg through the record's error exit. These frames hold nothing to destroy.
[[noreturn]] void Fail(j_common_ptr info, int code, int which) {
  info->err->msg_code = code;
  info->err->msg_parm.i[0] = which;
  (*info->err->error_exit)(info);
  // An error exit that returns leaves no block to hand back.
  std::abort();
}

void CheckPool(j_common_ptr info, int pool) {
  if (pool < 0 || pool >= JPOOL_NUMPOOLS) Fail(info, JERR_BAD_POOL_ID, pool);
}

// A block of the pool with a data area of size bytes, aligned; Zeroed tells whether it came
// zero-filled (AllocHybrid's blocks do from its heap limit on).
PoolBlock* TakeBlock(j_common_ptr info, int pool, int64_t size, int which, bool* zeroed) {
  if (size < 0 || size > kLargestRequest) Fail(info, JERR_OUT_OF_MEMORY, which);
  const int64_t bytes =
      static_cast<int64_t>(sizeof(PoolBlock)) + (kAlignment - 1) + size + kTail;
  void* raw = AllocHybrid(bytes);
  if (raw == nullptr) Fail(info, JERR_OUT_OF_MEMORY, which);
  Report(raw, bytes, true);
  HybridMemory* m = Of(info);
  auto* block = static_cast<PoolBlock*>(raw);
  block->Next = m->Pools[pool];
  block->Bytes = bytes;
  block->Used = 0;
  block->Size = size;
  m->Pools[pool] = block;
  m->Bytes += bytes;
  if (zeroed != nullptr) *zeroed = bytes >= kHybridHeapLimit;
  return block;
}

void* AllocSmall(j_common_ptr info, int pool, size_t size) {
  CheckPool(info, pool);
  if (size > static_cast<size_t>(kLargestRequest)) Fail(info, JERR_OUT_OF_MEMORY, 1);
  HybridMemory* m = Of(info);
  const int64_t wanted = RoundUp(static_cast<int64_t>(size), kAlignment);
  PoolBlock* slab = m->Slabs[pool];
  if (slab == nullptr || slab->Size - slab->Used < wanted) {
    slab = TakeBlock(info, pool, std::max(kSlabBytes, wanted), 1, nullptr);
    m->Slabs[pool] = slab;
  }
  uint8_t* object = DataOf(slab) + slab->Used;
  slab->Used += wanted;
  return object;
}

void* AllocLarge(j_common_ptr info, int pool, size_t size) {
  CheckPool(info, pool);
  if (size > static_cast<size_t>(kLargestRequest)) Fail(info, JERR_OUT_OF_MEMORY, 3);
  return DataOf(TakeBlock(info, pool, static_cast<int64_t>(size), 3, nullptr));
}

// The bytes of Rows rows of RowBytes each, capped just above the largest request.
int64_t RowsBytes(int64_t rowBytes, JDIMENSION rows) {
  const int64_t count = rows;
  if (rowBytes > kLargestRequest || (count > 0 && rowBytes > kLargestRequest / count))
    return kLargestRequest + 1;
  return count * rowBytes;
}

int64_t SampleRowBytes(JDIMENSION samplesPerRow) {
  return RoundUp(int64_t{samplesPerRow} * static_cast<int64_t>(sizeof(JSAMPLE)), kRowRounding);
}

int64_t BlockRowBytes(JDIMENSION blocksPerRow) {
  return int64_t{blocksPerRow} * static_cast<int64_t>(sizeof(JBLOCK));
}

// Rows of rowBytes each behind their pointer array, all in one block, zero-filled when asked;
// the pointer array, its entries set.
template <class Row>
Row* AllocRows(j_common_ptr info, int pool, int64_t rowBytes, JDIMENSION rows, bool zero) {
  CheckPool(info, pool);
  const int64_t data = RowsBytes(rowBytes, rows);
  if (data > kLargestRequest) Fail(info, JERR_OUT_OF_MEMORY, 4);
  const int64_t pointerBytes =
      RoundUp(int64_t{rows} * static_cast<int64_t>(sizeof(Row)), kAlignment);
  bool zeroed = false;
  uint8_t* start = DataOf(TakeBlock(info, pool, pointerBytes + data, 4, &zeroed));
  uint8_t* first = start + pointerBytes;
  if (zero && !zeroed) std::memset(first, 0, static_cast<size_t>(data));
  auto* pointers = reinterpret_cast<Row*>(start);
  for (JDIMENSION r = 0; r < rows; ++r)
    pointers[r] = reinterpret_cast<Row>(first + int64_t{r} * rowBytes);
  return pointers;
}

JSAMPARRAY AllocSampleArray(j_common_ptr info, int pool, JDIMENSION samplesPerRow,
                            JDIMENSION rows) {
  return AllocRows<JSAMPROW>(info, pool, SampleRowBytes(samplesPerRow), rows, false);
}

JBLOCKARRAY AllocBlockArray(j_common_ptr info, int pool, JDIMENSION blocksPerRow,
                            JDIMENSION rows) {
  return AllocRows<JBLOCKROW>(info, pool, BlockRowBytes(blocksPerRow), rows, false);
}

VirtualArray* RequestArray(j_common_ptr info, int pool, boolean preZero, JDIMENSION width,
                           JDIMENSION rows, JDIMENSION maxAccess, bool isBlocks) {
  // Virtual arrays live as long as one image.
  if (pool != JPOOL_IMAGE) Fail(info, JERR_BAD_POOL_ID, pool);
  auto* array = static_cast<VirtualArray*>(AllocSmall(info, pool, sizeof(VirtualArray)));
  std::memset(array, 0, sizeof *array);
  array->IsBlocks = isBlocks;
  array->PreZero = preZero != FALSE;
  array->Width = width;
  array->Rows = rows;
  array->MaxAccess = maxAccess;
  HybridMemory* m = Of(info);
  array->Next = m->Arrays;
  m->Arrays = array;
  return array;
}

jvirt_sarray_ptr RequestSampleArray(j_common_ptr info, int pool, boolean preZero,
                                    JDIMENSION samplesPerRow, JDIMENSION rows,
                                    JDIMENSION maxAccess) {
  return reinterpret_cast<jvirt_sarray_ptr>(
      RequestArray(info, pool, preZero, samplesPerRow, rows, maxAccess, false));
}

jvirt_barray_ptr RequestBlockArray(j_common_ptr info, int pool, boolean preZero,
                                   JDIMENSION blocksPerRow, JDIMENSION rows,
                                   JDIMENSION maxAccess) {
  return reinterpret_cast<jvirt_barray_ptr>(
      RequestArray(info, pool, preZero, blocksPerRow, rows, maxAccess, true));
}

// Every array is held whole in memory, within max_memory_to_use (0: no limit); there is no
// backing store, so arrays that do not fit fail as libjpeg's own manager fails them. The
// arrays are zero-filled, so pre-zeroed rows read as zero whenever they are first reached.
void RealizeArrays(j_common_ptr info) {
  HybridMemory* m = Of(info);
  int64_t needed = 0;  // a few arrays of at most just above the largest request: no overflow
  for (const VirtualArray* a = m->Arrays; a != nullptr; a = a->Next) {
    if (a->Samples == nullptr && a->Blocks == nullptr)
      needed += RowsBytes(a->IsBlocks ? BlockRowBytes(a->Width) : SampleRowBytes(a->Width),
                          a->Rows);
  }
  const long most = m->Pub.max_memory_to_use;
  if (needed > 0 && most > 0 && needed > static_cast<int64_t>(most) - m->Bytes)
    Fail(info, JERR_NO_BACKING_STORE, 0);
  for (VirtualArray* a = m->Arrays; a != nullptr; a = a->Next) {
    if (a->Samples != nullptr || a->Blocks != nullptr) continue;
    if (a->IsBlocks) {
      a->Blocks = AllocRows<JBLOCKROW>(info, JPOOL_IMAGE, BlockRowBytes(a->Width), a->Rows, true);
    } else {
      a->Samples =
          AllocRows<JSAMPROW>(info, JPOOL_IMAGE, SampleRowBytes(a->Width), a->Rows, true);
    }
  }
}

// The rows from start, checked as libjpeg checks them: inside the array, no more than the
// rows asked for at request, the first writes from the top down without a gap, and reads of
// rows never written only where the array is pre-zeroed.
void CheckAccess(j_common_ptr info, VirtualArray* a, JDIMENSION start, JDIMENSION rows,
                 boolean writable) {
  const int64_t end = int64_t{start} + rows;
  if (end > a->Rows || rows > a->MaxAccess || (a->Samples == nullptr && a->Blocks == nullptr))
    Fail(info, JERR_BAD_VIRTUAL_ACCESS, 0);
  if (end <= a->FirstUndefined) return;
  if (writable) {
    if (start > a->FirstUndefined) Fail(info, JERR_BAD_VIRTUAL_ACCESS, 1);
    a->FirstUndefined = static_cast<JDIMENSION>(end);
  } else if (!a->PreZero) {
    Fail(info, JERR_BAD_VIRTUAL_ACCESS, 2);
  }
}

JSAMPARRAY AccessSampleArray(j_common_ptr info, jvirt_sarray_ptr array, JDIMENSION start,
                             JDIMENSION rows, boolean writable) {
  auto* a = reinterpret_cast<VirtualArray*>(array);
  CheckAccess(info, a, start, rows, writable);
  return a->Samples + start;
}

JBLOCKARRAY AccessBlockArray(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION start,
                             JDIMENSION rows, boolean writable) {
  auto* a = reinterpret_cast<VirtualArray*>(array);
  CheckAccess(info, a, start, rows, writable);
  return a->Blocks + start;
}

void FreePoolBlocks(HybridMemory* m, int pool) {
  if (pool == JPOOL_IMAGE) m->Arrays = nullptr;  // their records and rows go with the pool
  PoolBlock* block = m->Pools[pool];
  while (block != nullptr) {
    PoolBlock* next = block->Next;
    const int64_t bytes = block->Bytes;
    m->Bytes -= bytes;
    void* raw = block;
    Report(raw, bytes, false);
    FreeHybrid(raw);
    block = next;
  }
  m->Pools[pool] = nullptr;
  m->Slabs[pool] = nullptr;
}

void FreePool(j_common_ptr info, int pool) {
  CheckPool(info, pool);
  FreePoolBlocks(Of(info), pool);
}

void SelfDestruct(j_common_ptr info) {
  HybridMemory* m = Of(info);
  for (int pool = JPOOL_NUMPOOLS - 1; pool >= JPOOL_PERMANENT; --pool) FreePoolBlocks(m, pool);
  jpeg_memory_mgr* library = m->Library;
  void* own = m;
  Report(own, sizeof(HybridMemory), false);
  FreeHybrid(own);
  info->mem = library;
  (*library->self_destruct)(info);
}

}  // namespace

void InstallJPEGHybridMemory(j_common_ptr Info) {
  if (Info->mem == nullptr) return;
  void* raw = AllocHybrid(sizeof(HybridMemory));
  if (raw == nullptr) return;
  Report(raw, sizeof(HybridMemory), true);
  auto* m = static_cast<HybridMemory*>(raw);
  std::memset(m, 0, sizeof *m);
  m->Library = Info->mem;
  m->Pub.alloc_small = AllocSmall;
  m->Pub.alloc_large = AllocLarge;
  m->Pub.alloc_sarray = AllocSampleArray;
  m->Pub.alloc_barray = AllocBlockArray;
  m->Pub.request_virt_sarray = RequestSampleArray;
  m->Pub.request_virt_barray = RequestBlockArray;
  m->Pub.realize_virt_arrays = RealizeArrays;
  m->Pub.access_virt_sarray = AccessSampleArray;
  m->Pub.access_virt_barray = AccessBlockArray;
  m->Pub.free_pool = FreePool;
  m->Pub.self_destruct = SelfDestruct;
  m->Pub.max_memory_to_use = Info->mem->max_memory_to_use;
  m->Pub.max_alloc_chunk = Info->mem->max_alloc_chunk;
  Info->mem = &m->Pub;
}

namespace jpeg_testing {
void SetHybridBlockHook(THybridBlockHook Hook) { blockHook.store(Hook); }
}  // namespace jpeg_testing

}  // namespace calmora
