/* A qemu-user TCG plugin that counts the guest instructions executed.
 *
 *   qemu-arm -plugin ./libarm_insn_count.so,mark=0x119dc,mark=0x170d4 PROGRAM
 *
 * At exit it prints to stderr "insns TOTAL" and, for every mark (a guest
 * address, at most 8), "mark ADDR COUNT": the instructions executed before
 * the instruction at ADDR ran for the first time (-1 when it never ran).
 * For every=ADDR (at most 8) it prints "every ADDR N C1 ... CN": the
 * instructions executed before each of the first 8192 times it ran, so a
 * window between two runs of a function (one loop pass between two frames)
 * can be counted.
 * Only the handful of plugin API declarations it needs are written out here;
 * they follow the qemu 7.x plugin interface (version 1). */
#include <inttypes.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t {
  const char *target_name;
  struct {
    int min;
    int cur;
  } version;
  bool system_emulation;
  union {
    struct {
      int smp_vcpus;
      int max_vcpus;
    } system;
  };
} qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op, void *ptr,
                                              uint64_t imm);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn *insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void *userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn *insn);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

#define MAX_MARKS 8
#define MAX_EVERY 8
#define MAX_HITS 8192

/* The guest is single-threaded: one counter. It is raised by a whole
 * translation block at the block's entry, so a mark subtracts the
 * instructions of its block that have not run yet. */
static uint64_t count;
static int n_marks;
static uint64_t mark_addr[MAX_MARKS];
static int64_t mark_count[MAX_MARKS];
/* Per marked instruction: which mark, and how many of its block's
 * instructions come after it (those are counted already). */
struct mark_site {
  int mark;
  uint64_t ahead;
};

static void on_mark(unsigned int vcpu, void *data) {
  struct mark_site *site = data;
  (void)vcpu;
  if (mark_count[site->mark] < 0) mark_count[site->mark] = (int64_t)(count - site->ahead);
}

static int n_every;
static uint64_t every_addr[MAX_EVERY];
static uint64_t *every_hits[MAX_EVERY];
static int every_n[MAX_EVERY];

static void on_every(unsigned int vcpu, void *data) {
  struct mark_site *site = data;
  (void)vcpu;
  if (every_n[site->mark] < MAX_HITS) every_hits[site->mark][every_n[site->mark]++] = count - site->ahead;
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
  size_t n = qemu_plugin_tb_n_insns(tb);
  (void)id;
  qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &count, n);
  for (size_t i = 0; i < n; i++) {
    struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
    uint64_t va = qemu_plugin_insn_vaddr(insn);
    for (int m = 0; m < n_marks; m++) {
      if (va != mark_addr[m] || mark_count[m] >= 0) continue;
      /* One small allocation per translation of a marked instruction; a
       * block is retranslated rarely, so this stays a handful. */
      struct mark_site *site = malloc(sizeof *site);
      if (site == NULL) continue;
      site->mark = m;
      site->ahead = n - i;
      qemu_plugin_register_vcpu_insn_exec_cb(insn, on_mark, QEMU_PLUGIN_CB_NO_REGS, site);
    }
    for (int e = 0; e < n_every; e++) {
      if (va != every_addr[e]) continue;
      struct mark_site *site = malloc(sizeof *site);
      if (site == NULL) continue;
      site->mark = e;
      site->ahead = n - i;
      qemu_plugin_register_vcpu_insn_exec_cb(insn, on_every, QEMU_PLUGIN_CB_NO_REGS, site);
    }
  }
}

static void at_guest_exit(qemu_plugin_id_t id, void *data) {
  (void)id;
  (void)data;
  fprintf(stderr, "insns %" PRIu64 "\n", count);
  for (int m = 0; m < n_marks; m++) fprintf(stderr, "mark 0x%" PRIx64 " %" PRId64 "\n", mark_addr[m], mark_count[m]);
  for (int e = 0; e < n_every; e++) {
    fprintf(stderr, "every 0x%" PRIx64 " %d", every_addr[e], every_n[e]);
    for (int k = 0; k < every_n[e]; k++) fprintf(stderr, " %" PRIu64, every_hits[e][k]);
    fprintf(stderr, "\n");
  }
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                                                               char **argv) {
  (void)info;
  for (int i = 0; i < argc; i++) {
    if (strncmp(argv[i], "mark=", 5) == 0 && n_marks < MAX_MARKS) {
      mark_addr[n_marks] = strtoull(argv[i] + 5, NULL, 0);
      mark_count[n_marks] = -1;
      n_marks++;
    } else if (strncmp(argv[i], "every=", 6) == 0 && n_every < MAX_EVERY) {
      every_addr[n_every] = strtoull(argv[i] + 6, NULL, 0);
      every_hits[n_every] = calloc(MAX_HITS, sizeof(uint64_t));
      if (every_hits[n_every] == NULL) return -1;
      n_every++;
    } else {
      fprintf(stderr, "arm_insn_count: unknown argument %s\n", argv[i]);
      return -1;
    }
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
  qemu_plugin_register_atexit_cb(id, at_guest_exit, NULL);
  return 0;
}
