"""Side-by-side work for the content script: most of its time is spent waiting on espeak-ng and
sox processes, so threads keep as many of them running as the cores this process may use."""

import concurrent.futures
import os
import threading


def workers():
    """The cores this process may run on (a CPU affinity mask counts, not the machine's total)."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def parallel_map(fn, items):
    """fn of every item, side by side, answered in the items' order; an exception (a fail()'s
    SystemExit too) is raised again here."""
    items = list(items)
    if len(items) < 2 or workers() == 1:
        return [fn(item) for item in items]
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(workers(), len(items))) as pool:
        return list(pool.map(fn, items))


def scratch(work, name):
    """A scratch file of the calling thread: renders that run side by side never share one."""
    stem, ext = os.path.splitext(name)
    return os.path.join(work, "%s-%d%s" % (stem, threading.get_ident(), ext))
