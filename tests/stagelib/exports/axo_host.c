/* An outside program: loads libaxo.so with dlopen, resolves the 15 functions and drives the
 * stage (run with SONAVIX_FTDI=virtual and no display the library can reach). Prints one line
 * per failed check; exit code 0 when every check held.
 * Modes (second argument): leave-open ends with the stage still open; with-display checks that
 * the windows can be shown (run with a display); threads makes its calls from several threads,
 * one at a time, and one from a forked child; move-loop opens the stage, shows the move-test window, prints "moving" and
 * moves until the process is ended; end-in-move ends the process while another thread moves
 * with the move-test window shown. */
#include "axo.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static int failures = 0;

#define CHECK(cond)                                                   \
    do {                                                              \
        if (!(cond)) {                                                \
            printf("check failed, line %d: %s\n", __LINE__, #cond);   \
            ++failures;                                               \
        }                                                             \
    } while (0)

#define RESOLVE(name)                                                 \
    name##_fn name##_p = (name##_fn)dlsym(lib, #name);                \
    if (!name##_p) {                                                  \
        printf("missing export %s\n", #name);                         \
        return 2;                                                     \
    }

typedef int32_t (*open_usb_fn)(const char*);
typedef void (*close_usb_fn)(void);
typedef uint8_t (*is_open_fn)(void);
typedef int32_t (*last_error_fn)(void);
typedef int32_t (*errortext_fn)(int32_t, char*);
typedef const char* (*errortxt_fn)(int32_t);
typedef void (*dllmessage_fn)(void);
typedef void (*show_movetest_fn)(uint8_t);
typedef void (*show_resolution_fn)(uint8_t);
typedef void (*set_axes_current_fn)(uint8_t, uint8_t);
typedef uint8_t (*get_axes_current_fn)(int32_t*);
typedef int32_t (*move_fn)(uint8_t, uint8_t, int32_t, int32_t*);
typedef void (*set_zero_fn)(void);
typedef void (*get_pos_fn)(int32_t*);
typedef int32_t (*move_to_fn)(uint8_t, const int32_t*);

/* The functions for the thread steps below. */
static open_usb_fn t_open_usb;
static close_usb_fn t_close_usb;
static is_open_fn t_is_open;
static last_error_fn t_last_error;
static errortext_fn t_errortext;
static errortxt_fn t_errortxt;
static show_movetest_fn t_show_movetest;
static show_resolution_fn t_show_resolution;
static set_axes_current_fn t_set_axes_current;
static move_fn t_move;
static get_pos_fn t_get_pos;

static void first_calls(void)
{
    char buf[256];
    CHECK(t_is_open() == 0);
    CHECK(t_last_error() == -1);
    CHECK(t_errortext(0, buf) == 6 && strcmp(buf, "OK !!!") == 0);
}
static void step_open(void) { CHECK(t_open_usb("BKCT") == 0); }
static void step_current(void)
{
    t_set_axes_current(1, 1);
    CHECK(t_last_error() == 0);
}
static void step_move(void)
{
    int32_t moved = 0;
    CHECK(t_move(100, 1, 18750, &moved) == 0 && moved == 18750);
}
static void step_pos(void)
{
    int32_t pos[3] = {9, 9, 9};
    t_get_pos(pos);
    CHECK(pos[0] == 18750);
}
static void step_show(void) { t_show_movetest(1); }
static void step_show_def(void) { t_show_resolution(1); }
static void step_hide(void) { t_show_movetest(0); }
static void step_hide_def(void) { t_show_resolution(0); }
static void step_text(void) { CHECK(strcmp(t_errortxt(-1), "usb not create") == 0); }
static void step_close(void)
{
    t_close_usb();
    CHECK(t_last_error() == -2);
}
static void step_closed(void) { CHECK(t_is_open() == 0); }

static void* run_step(void* step)
{
    (*(void (**)(void))step)();
    return NULL;
}

/* end-in-move: a thread that moves until the process ends; main waits for its first move. */
static pthread_mutex_t moves_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t moves_changed = PTHREAD_COND_INITIALIZER;
static int moves_done = 0;

static void* keep_moving(void* unused)
{
    (void)unused;
    int32_t moved = 0;
    for (int i = 0;; ++i) {
        t_move(10, 1, i % 2 ? 187500 : -187500, &moved);
        pthread_mutex_lock(&moves_lock);
        ++moves_done;
        pthread_cond_broadcast(&moves_changed);
        pthread_mutex_unlock(&moves_lock);
    }
    return NULL;
}

/* Runs step in a new thread, which ends before this returns. */
static void on_new_thread(void (*step)(void))
{
    pthread_t t;
    if (pthread_create(&t, NULL, run_step, &step) != 0) {
        printf("no thread\n");
        ++failures;
        return;
    }
    pthread_join(t, NULL);
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        printf("usage: axo_host <libaxo.so>\n");
        return 2;
    }
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        printf("dlopen: %s\n", dlerror());
        return 2;
    }
    RESOLVE(open_usb) RESOLVE(close_usb) RESOLVE(is_open) RESOLVE(last_error) RESOLVE(errortext)
    RESOLVE(errortxt) RESOLVE(dllmessage) RESOLVE(show_movetest) RESOLVE(show_resolution)
    RESOLVE(set_axes_current) RESOLVE(get_axes_current) RESOLVE(move) RESOLVE(set_zero)
    RESOLVE(get_pos) RESOLVE(move_to)
    int32_t moved = 0, pos[3] = {9, 9, 9}, cur[3] = {9, 9, 9};
    char buf[256];

    if (argc > 2 && strcmp(argv[2], "leave-open") == 0) {
        /* A host that ends without close_usb: the library ends the stage when it goes. */
        CHECK(open_usb_p("BKCT") == 0);
        set_axes_current_p(2, 1);
        show_movetest_p(1);
        printf("%s\n", failures == 0 ? "all checks held" : "some checks failed");
        return failures == 0 ? 0 : 1;
    }

    t_open_usb = open_usb_p;
    t_close_usb = close_usb_p;
    t_is_open = is_open_p;
    t_last_error = last_error_p;
    t_errortext = errortext_p;
    t_errortxt = errortxt_p;
    t_show_movetest = show_movetest_p;
    t_show_resolution = show_resolution_p;
    t_set_axes_current = set_axes_current_p;
    t_move = move_p;
    t_get_pos = get_pos_p;

    if (argc > 2 && strcmp(argv[2], "threads") == 0) {
        /* The first calls on a thread that then ends; the rest on the main thread. */
        on_new_thread(first_calls);
        step_open();
        step_move();
        step_show();
        step_close();
        /* Every call on another thread than the one before: new threads and the main one. */
        void (*steps[])(void) = {step_open, step_current, step_move, step_pos, step_show, step_show_def,
                                 step_hide, step_hide_def, step_text, step_close, step_closed};
        for (unsigned i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
            if (i % 2 == 0)
                on_new_thread(steps[i]);
            else
                steps[i]();
        }
        /* A forked child has no library thread: its calls say so instead of waiting for it. It
         * ends with _exit: Qt's exit handlers would wait for Qt's threads, which are not there. */
        fflush(stdout);
        pid_t child = fork();
        if (child == 0)
            _exit(open_usb_p("BKCT") == -1003 && last_error_p() == -1003 ? 0 : 1);
        int status = -1;
        CHECK(child > 0 && waitpid(child, &status, 0) == child);
        CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        printf("%s\n", failures == 0 ? "all checks held" : "some checks failed");
        return failures == 0 ? 0 : 1;
    }

    if (argc > 2 && strcmp(argv[2], "move-loop") == 0) {
        CHECK(open_usb_p("BKCT") == 0);
        show_movetest_p(1);
        printf("moving\n");
        fflush(stdout);
        for (int i = 0;; ++i)
            move_p(100, 1, i % 2 ? 18750 : -18750, &moved);
    }

    if (argc > 2 && strcmp(argv[2], "end-in-move") == 0) {
        CHECK(open_usb_p("BKCT") == 0);
        show_movetest_p(1);
        pthread_t mover;
        CHECK(pthread_create(&mover, NULL, keep_moving, NULL) == 0);
        /* The next move has begun, or begins, while the process ends. */
        pthread_mutex_lock(&moves_lock);
        while (moves_done == 0)
            pthread_cond_wait(&moves_changed, &moves_lock);
        pthread_mutex_unlock(&moves_lock);
        printf("%s\n", failures == 0 ? "all checks held" : "some checks failed");
        fflush(stdout);
        return failures == 0 ? 0 : 1;
    }

    if (argc > 2 && strcmp(argv[2], "with-display") == 0) {
        show_movetest_p(1);
        CHECK(last_error_p() == -1); /* shown: no -1002 */
        show_movetest_p(0);
        close_usb_p();
        printf("%s\n", failures == 0 ? "all checks held" : "some checks failed");
        return failures == 0 ? 0 : 1;
    }

    CHECK(last_error_p() == -1);
    CHECK(is_open_p() == 0);
    CHECK(move_p(50, 1, 18750, &moved) == -2); /* no link: nothing moves */

    CHECK(open_usb_p("BKCT") == 0);
    CHECK(is_open_p() == 1);
    CHECK(last_error_p() == 0);
    CHECK(get_axes_current_p(cur) == 0);
    CHECK(cur[0] == 0 && cur[1] == 0 && cur[2] == 0);

    set_axes_current_p(1, 1);
    CHECK(last_error_p() == 0);
    CHECK(get_axes_current_p(cur) == 0 && cur[0] == 1);

    CHECK(move_p(100, 1, 18750, &moved) == 0); /* 10 micro-steps of X */
    CHECK(moved == 18750);
    get_pos_p(pos);
    CHECK(pos[0] == 18750 && pos[1] == 0 && pos[2] == 0);

    CHECK(move_to_p(100, pos) == 0); /* already there: currents on, no move */
    CHECK(get_axes_current_p(cur) == 1 && cur[1] == 1);

    set_zero_p();
    get_pos_p(pos);
    CHECK(pos[0] == 0 && pos[1] == 0 && pos[2] == 0);

    CHECK(errortext_p(0, buf) == 6 && strcmp(buf, "OK !!!") == 0);
    CHECK(strcmp(errortxt_p(-1), "usb not create") == 0);
    CHECK(strncmp(errortxt_p(-2), "no USB communication\r", 21) == 0);
    CHECK(strcmp(errortxt_p(203), "wrong adapter found") == 0);

    /* Null pointers come back as an error code instead of a crash. */
    CHECK(open_usb_p(NULL) == -6);
    CHECK(errortext_p(0, NULL) == -6);
    CHECK(move_p(50, 1, 100, NULL) == -6);
    CHECK(move_to_p(50, NULL) == -6);
    get_pos_p(NULL);
    CHECK(last_error_p() == -6);
    CHECK(get_axes_current_p(NULL) == 0);

    /* No display: the dialogs return at once and say why. */
    dllmessage_p();
    CHECK(last_error_p() == -1002);
    show_movetest_p(1);
    CHECK(last_error_p() == -1002);
    show_resolution_p(1);
    CHECK(last_error_p() == -1002);
    show_movetest_p(0);
    show_resolution_p(0);

    close_usb_p();
    CHECK(last_error_p() == -2);
    close_usb_p();
    CHECK(last_error_p() == -2);
    CHECK(is_open_p() == 0);

    dlclose(lib);
    printf("%s\n", failures == 0 ? "all checks held" : "some checks failed");
    return failures == 0 ? 0 : 1;
}
