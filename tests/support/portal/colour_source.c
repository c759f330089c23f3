// A PipeWire video source for the portal tests and benchmark: a "monitor" of WIDTHxHEIGHT
// pixels that shows one solid colour (a line "RRGGBB" on stdin changes it) or, with picture
// files given, those pictures in turn every 200 ms. Frames go out at RATE per second in the
// chosen format, with rows padded beyond the width (stride) and, where the consumer accepts
// it, a crop rectangle MARGIN pixels inside a grey border, so that a consumer that ignores
// stride or crop sees the wrong pixels. Prints "node ID" on stdout once the stream is ready.
//
//   colour_source [--size WxH] [--rate N] [--format BGRx|RGBx|BGRA|RGBA|xRGB|xBGR]
//                 [--margin N] [PICTURE.bgra ...]
// A picture file holds WxH pixels of 4 bytes B,G,R,A each (ImageMagick: BGRA:file); the border
// covers its edge.
#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/type-info.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct source {
  struct pw_thread_loop* loop;
  struct pw_stream* stream;
  struct spa_hook listener;
  struct spa_source* timer;
  int width, height, rate, margin, stride;
  uint32_t format;
  uint32_t colour;  // 0xRRGGBB
  uint32_t drawn;   // the colour in `plain`
  uint8_t* plain;   // a frame of the colour
  uint8_t** pictures;  // frames of the pictures
  int picture_count;
  uint64_t frames;
  int announced;
};

static const struct {
  const char* name;
  uint32_t id;
  int r, g, b, x;  // byte positions of red, green, blue and the fourth byte
} formats[] = {
    {"BGRx", SPA_VIDEO_FORMAT_BGRx, 2, 1, 0, 3}, {"RGBx", SPA_VIDEO_FORMAT_RGBx, 0, 1, 2, 3},
    {"BGRA", SPA_VIDEO_FORMAT_BGRA, 2, 1, 0, 3}, {"RGBA", SPA_VIDEO_FORMAT_RGBA, 0, 1, 2, 3},
    {"xRGB", SPA_VIDEO_FORMAT_xRGB, 1, 2, 3, 0}, {"xBGR", SPA_VIDEO_FORMAT_xBGR, 3, 2, 1, 0},
};

static int format_index(uint32_t id) {
  for (size_t i = 0; i < sizeof formats / sizeof formats[0]; ++i)
    if (formats[i].id == id) return (int)i;
  return 0;
}

static void put_pixel(uint8_t* p, int f, uint8_t r, uint8_t g, uint8_t b) {
  p[formats[f].r] = r;
  p[formats[f].g] = g;
  p[formats[f].b] = b;
  p[formats[f].x] = 0xff;
}

// A whole frame (width x height, tightly packed) in the stream's format: the border grey, the
// inside the colour or the picture.
static void draw(const struct source* s, uint8_t* frame, const uint8_t* picture) {
  const int f = format_index(s->format), m = s->margin;
  for (int y = 0; y < s->height; ++y) {
    for (int x = 0; x < s->width; ++x) {
      uint8_t* p = frame + 4 * ((size_t)y * s->width + x);
      if (x < m || y < m || x >= s->width - m || y >= s->height - m) {
        put_pixel(p, f, 0x80, 0x80, 0x80);
      } else if (picture) {
        const uint8_t* q = picture + 4 * ((size_t)y * s->width + x);
        put_pixel(p, f, q[2], q[1], q[0]);
      } else {
        put_pixel(p, f, s->colour >> 16, (s->colour >> 8) & 0xff, s->colour & 0xff);
      }
    }
  }
}

static void on_process(void* data) {
  struct source* s = data;
  struct pw_buffer* b = pw_stream_dequeue_buffer(s->stream);
  if (!b) return;
  struct spa_buffer* buf = b->buffer;
  struct spa_data* d = &buf->datas[0];
  if (d->data && d->maxsize >= (uint32_t)s->stride * s->height) {
    struct spa_meta_region* crop = spa_buffer_find_meta_data(buf, SPA_META_VideoCrop, sizeof *crop);
    if (!s->picture_count && s->drawn != s->colour) {
      draw(s, s->plain, NULL);
      s->drawn = s->colour;
    }
    const uint64_t picture = s->picture_count ? s->frames * 5 / s->rate % s->picture_count : 0;
    const uint8_t* frame = s->picture_count ? s->pictures[picture] : s->plain;
    // A buffer comes back as it was sent: it is drawn again only when the picture changed, as a
    // compositor redraws only what changed.
    const uintptr_t shows = 1 + (s->picture_count ? picture : (uintptr_t)s->colour << 8);
    if ((uintptr_t)b->user_data != shows) {
      for (int y = 0; y < s->height; ++y)
        memcpy((uint8_t*)d->data + (size_t)y * s->stride, frame + (size_t)y * s->width * 4, (size_t)s->width * 4);
      b->user_data = (void*)shows;
    }
    if (crop) {
      crop->region.position.x = s->margin;
      crop->region.position.y = s->margin;
      crop->region.size.width = s->width - 2 * s->margin;
      crop->region.size.height = s->height - 2 * s->margin;
    }
    d->chunk->offset = 0;
    d->chunk->size = s->stride * s->height;
    d->chunk->stride = s->stride;
    d->chunk->flags = 0;
  }
  ++s->frames;
  pw_stream_queue_buffer(s->stream, b);
}

static void on_timeout(void* data, uint64_t expirations) {
  (void)expirations;
  struct source* s = data;
  pw_stream_trigger_process(s->stream);
}

static void on_state_changed(void* data, enum pw_stream_state old, enum pw_stream_state state, const char* error) {
  (void)old;
  struct source* s = data;
  if (error) fprintf(stderr, "colour_source: %s\n", error);
  if (state >= PW_STREAM_STATE_PAUSED && !s->announced) {
    printf("node %u\n", pw_stream_get_node_id(s->stream));
    fflush(stdout);
    s->announced = 1;
  }
  struct timespec interval = {0, 1000000000L / s->rate}, off = {0, 0};
  struct pw_loop* loop = pw_thread_loop_get_loop(s->loop);
  if (state == PW_STREAM_STATE_STREAMING) pw_loop_update_timer(loop, s->timer, &interval, &interval, false);
  else pw_loop_update_timer(loop, s->timer, &off, &off, false);
}

static void on_param_changed(void* data, uint32_t id, const struct spa_pod* param) {
  struct source* s = data;
  if (id != SPA_PARAM_Format || !param) return;
  struct spa_video_info_raw info;
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  uint8_t buffer[1024];
  struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
  const struct spa_pod* params[3];
  params[0] = spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
      SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(s->stride * s->height),
      SPA_PARAM_BUFFERS_stride, SPA_POD_Int(s->stride), SPA_PARAM_BUFFERS_dataType,
      SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd)));
  params[1] = spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                         SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
                                         SPA_POD_Int(sizeof(struct spa_meta_header)));
  params[2] = spa_pod_builder_add_object(&b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
                                         SPA_POD_Id(SPA_META_VideoCrop), SPA_PARAM_META_size,
                                         SPA_POD_Int(sizeof(struct spa_meta_region)));
  pw_stream_update_params(s->stream, params, s->margin > 0 ? 3 : 2);
}

static const struct pw_stream_events stream_events = {
    PW_VERSION_STREAM_EVENTS,
    .state_changed = on_state_changed,
    .param_changed = on_param_changed,
    .process = on_process,
};

static uint8_t* read_picture(const char* path, size_t bytes) {
  FILE* f = fopen(path, "rb");
  uint8_t* p = malloc(bytes);
  if (!f || !p || fread(p, 1, bytes, f) != bytes) {
    fprintf(stderr, "colour_source: cannot read %zu bytes from %s\n", bytes, path);
    exit(2);
  }
  fclose(f);
  return p;
}

int main(int argc, char* argv[]) {
  struct source s = {.width = 320, .height = 240, .rate = 60, .margin = 8, .format = SPA_VIDEO_FORMAT_BGRx};
  const char** paths = calloc(argc, sizeof *paths);
  s.pictures = calloc(argc, sizeof *s.pictures);
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : "";
    if (!strcmp(a, "--size") && sscanf(v, "%dx%d", &s.width, &s.height) == 2) ++i;
    else if (!strcmp(a, "--rate")) s.rate = atoi(argv[++i]);
    else if (!strcmp(a, "--margin")) s.margin = atoi(argv[++i]);
    else if (!strcmp(a, "--format")) {
      ++i;
      s.format = SPA_VIDEO_FORMAT_UNKNOWN;
      for (size_t k = 0; k < sizeof formats / sizeof formats[0]; ++k)
        if (!strcmp(v, formats[k].name)) s.format = formats[k].id;
    } else paths[s.picture_count++] = a;
  }
  if (s.width < 16 || s.height < 16 || s.rate < 1 || s.rate > 240 || s.margin < 0 || s.format == SPA_VIDEO_FORMAT_UNKNOWN) {
    fprintf(stderr, "usage: colour_source [--size WxH] [--rate N] [--format F] [--margin N] [PICTURE ...]\n");
    return 64;
  }
  for (int i = 0; i < s.picture_count; ++i) {
    uint8_t* picture = read_picture(paths[i], (size_t)s.width * s.height * 4);
    s.pictures[i] = malloc((size_t)s.width * s.height * 4);
    draw(&s, s.pictures[i], picture);
    free(picture);
  }
  s.plain = malloc((size_t)s.width * s.height * 4);
  s.drawn = ~0u;
  s.stride = s.width * 4 + 64;  // padded rows

  pw_init(&argc, &argv);
  s.loop = pw_thread_loop_new("colour-source", NULL);
  struct pw_context* context = pw_context_new(pw_thread_loop_get_loop(s.loop), NULL, 0);
  struct pw_core* core = pw_context_connect(context, NULL, 0);
  if (!core) {
    fprintf(stderr, "colour_source: cannot connect to PipeWire\n");
    return 1;
  }
  s.stream = pw_stream_new(core, "framora-test-monitor",
                           pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_ROLE, "Screen", NULL));
  pw_stream_add_listener(s.stream, &s.listener, &stream_events, &s);
  s.timer = pw_loop_add_timer(pw_thread_loop_get_loop(s.loop), on_timeout, &s);

  uint8_t buffer[1024];
  struct spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
  struct spa_rectangle size = SPA_RECTANGLE(s.width, s.height);
  struct spa_fraction zero = SPA_FRACTION(0, 1), rate = SPA_FRACTION(s.rate, 1), one = SPA_FRACTION(1, 1);
  const struct spa_pod* params[1];
  params[0] = spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format, SPA_POD_Id(s.format),
      SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&zero),
      SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &one, &rate));
  pw_stream_connect(s.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS,
                    params, 1);
  pw_thread_loop_start(s.loop);

  char line[64];
  while (fgets(line, sizeof line, stdin)) {
    unsigned colour;
    if (sscanf(line, "%6x", &colour) != 1) continue;
    pw_thread_loop_lock(s.loop);
    s.colour = colour;
    pw_thread_loop_unlock(s.loop);
  }
  pw_thread_loop_stop(s.loop);
  pw_stream_destroy(s.stream);
  pw_core_disconnect(core);
  pw_context_destroy(context);
  pw_thread_loop_destroy(s.loop);
  pw_deinit();
  return 0;
}
