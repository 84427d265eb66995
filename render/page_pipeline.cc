#include "render/page_pipeline.h"

#include <algorithm>
#include <new>
#include <utility>

namespace talven::render {

/// A page ended: its picture or record until encoded, then its bytes until handed on.
struct PagePipeline::Pending {
  ~Pending() {
    if (cr != nullptr) cairo_destroy(cr);
  }
  cairo_t* cr = nullptr;
  std::unique_ptr<PageRecord> record;  // until drawn
  bool grid = false;
  size_t picture_bytes = 0;  // of a record, once drawn
  int bands = 0;             // of drawing on the shared threads; 0: drawn and encoded on one thread
  bool fresh_memory = false;  // the only page on the way: its memory comes from the system
  bool recorded = false;      // drawn from a record, on a worker
  std::shared_ptr<TaskPool::Task> encoded;  // null while the record waits
  std::string bytes;
  bool out_of_memory = false;
  bool followed = false;  // the next page has come, or the stream has ended
};

PagePipeline::PagePipeline(int dpi, int threads, size_t picture_budget, Encoder encode, Taker take)
    : dpi_(dpi),
      picture_budget_(picture_budget),
      encode_(std::move(encode)),
      take_(std::move(take)),
      pool_(threads > 0 ? threads : TaskPool::DefaultThreads()),
      // One thread draws and encodes in turn on memory as fresh as the system gives; several
      // keep as many pages as can be on the way at once.
      memory_(pool_.threads() > 1 ? std::make_shared<PageMemoryPool>(pool_.threads() + 2)
                                  : nullptr) {}

PagePipeline::~PagePipeline() {
  // The encoding tasks use the pages and the pool: each ends before they go.
  for (const auto& page : pending_) {
    if (page->encoded != nullptr) pool_.Wait(page->encoded);
  }
}

cairo_t* PagePipeline::BeginPage(const PageFrame& frame) {
  if (!pending_.empty()) pending_.back()->followed = true;
  HandOnReady(/*wait=*/false);
  // The first page is drawn while no other thread works: fresh memory costs it nothing more.
  return NewImagePage(frame, dpi_, pages_ > 0 ? memory_ : nullptr);
}

cairo_t* PagePipeline::UseColour(cairo_t* cr) { return ColourImagePage(cr, memory_); }

void PagePipeline::EndPage(cairo_t* cr) {
  ++pages_;
  auto page = std::make_unique<Pending>();
  page->cr = cr;
  Pending* encoding = page.get();
  pending_.push_back(std::move(page));
  try {
    encoding->encoded = pool_.Start([this, encoding] {
      try {
        encode_(cairo_get_target(encoding->cr), pool_, encoding->bytes);
      } catch (const std::bad_alloc&) {
        encoding->out_of_memory = true;
        encoding->bytes.clear();
      }
      cairo_destroy(std::exchange(encoding->cr, nullptr));  // the picture's memory goes now
    });
  } catch (...) {
    pending_.pop_back();  // with its picture
    throw;
  }
  // Pages being encoded hold their pictures: as many as there are threads, no more.
  size_t encoding_now = 0;
  const auto busy = [this](Pending& pending) {
    return pending.encoded != nullptr && !pool_.Done(pending.encoded);
  };
  for (const auto& pending : pending_) encoding_now += busy(*pending) ? 1 : 0;
  for (const auto& pending : pending_) {
    if (encoding_now <= static_cast<size_t>(pool_.threads())) break;
    if (busy(*pending)) {
      WaitFor(*pending);
      --encoding_now;
    }
  }
}

void PagePipeline::EndRecordedPage(PageRecord record, bool grid) {
  if (!pending_.empty()) pending_.back()->followed = true;
  ++pages_;
  auto page = std::make_unique<Pending>();
  page->picture_bytes = PictureBytes(record, dpi_);
  page->record = std::make_unique<PageRecord>(std::move(record));
  page->recorded = true;
  page->grid = grid;
  pending_.push_back(std::move(page));
  HandOnReady(/*wait=*/false);
  StartWaiting();
  // Records wait while every thread has a page: as many as there are threads, no more.
  const auto waiting = [this] {
    size_t count = 0;
    for (const auto& pending : pending_) count += pending->encoded == nullptr ? 1 : 0;
    return count;
  };
  while (waiting() > static_cast<size_t>(pool_.threads())) {
    for (const auto& pending : pending_) {
      if (pending->encoded != nullptr && !pool_.Done(pending->encoded)) {
        WaitFor(*pending);
        break;
      }
    }
    HandOnReady(/*wait=*/false);
    StartWaiting();
  }
}

void PagePipeline::StartWaiting() {
  int busy = 0;
  size_t held = 0;  // bytes of the pictures being drawn or encoded
  for (const auto& pending : pending_) {
    if (pending->encoded == nullptr || pool_.Done(pending->encoded)) continue;
    ++busy;
    held += pending->picture_bytes;
  }
  for (const auto& pending : pending_) {
    if (pending->encoded != nullptr) continue;
    // The newest page waits for the next or for the end: only then is it known whether it
    // is one of many or the last, which the threads left idle may draw in bands.
    if (busy >= pool_.threads() || (!closing_ && pending == pending_.back())) return;
    if (busy > 0 && picture_budget_ > 0 && held + pending->picture_bytes > picture_budget_) return;
    ++busy;
    held += pending->picture_bytes;
    Pending* drawing = pending.get();
    // Once the stream has ended, a page that leaves most threads idle is drawn in bands and
    // encoded on them. Before, every thread is soon to have a page of its own: a thread that
    // waited for bands would take up another page meanwhile and hold both.
    drawing->fresh_memory = busy == 1 && pages_ == 1;
    if (closing_ && busy * 2 <= pool_.threads()) {
      drawing->bands = std::max(1, std::min(BandsFor(*drawing->record), pool_.threads() / busy));
    }
    // The one page on the way, the stream ended: the caller would only wait for it.
    const auto draw = [this, drawing] { DrawAndEncode(*drawing); };
    drawing->encoded =
        closing_ && busy == 1 && pending_.size() == 1 ? pool_.RunHere(draw) : pool_.Start(draw);
  }
}

void PagePipeline::DrawAndEncode(Pending& page) {
  const bool share = page.bands > 0;
  TaskPool alone(1);
  TaskPool& pool = share ? pool_ : alone;
  try {
    // Cairo composites every glyph of every thread under one lock of its own: threads drawing
    // text at once mostly wait for one another, and the lock's hand-overs cost more than the
    // glyphs. Pages of text take turns at drawing; the other threads meanwhile encode.
    std::unique_lock<std::mutex> turn(text_mutex_, std::defer_lock);
    if (page.record->glyphs > kMostBandedGlyphs) turn.lock();
    cairo_surface_t* surface =
        DrawPageRecord(*page.record, page.grid, dpi_, std::max(page.bands, 1), pool, faces_,
                       page.fresh_memory ? nullptr : memory_);
    if (turn.owns_lock()) turn.unlock();
    page.record.reset();
    const std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> picture(
        surface, cairo_surface_destroy);  // its memory goes once encoded
    encode_(surface, pool, page.bytes);
  } catch (const std::bad_alloc&) {
    page.out_of_memory = true;
    page.bytes.clear();
  }
  page.record.reset();
}

void PagePipeline::WaitFor(Pending& page) {
  // The caller waits for a recorded page itself rather than take up a page of its own
  // meanwhile: it starts the next pages as soon as threads are free.
  if (page.recorded) return pool_.WaitOnly(page.encoded);
  pool_.Wait(page.encoded);
}

void PagePipeline::HandOnReady(bool wait) {
  while (!pending_.empty() && pending_.front()->followed) {
    Pending& page = *pending_.front();
    if (page.encoded == nullptr) {
      // Records start in page order: none before this one is on the way.
      if (!wait) return;
      StartWaiting();
    }
    if (!wait && !pool_.Done(page.encoded)) return;
    WaitFor(page);
    take_(++handed_, closing_ && pages_ == 1, page.bytes, page.out_of_memory);
    std::string().swap(page.bytes);
    pending_.pop_front();
    StartWaiting();
  }
}

void PagePipeline::Finish() {
  closing_ = true;
  if (!pending_.empty()) pending_.back()->followed = true;
  HandOnReady(/*wait=*/true);
}

}  // namespace talven::render
