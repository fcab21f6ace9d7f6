#!/usr/bin/python3
# A stand-in for asrd --daemon: the ready banner, then two timed words for
# every request, echoing its req_id.
import json
import sys

print(json.dumps({"req_id": "__supervisor_status__", "status": "loading"}), flush=True)
print(json.dumps({"ready": True, "req_id": "__supervisor_ready__"}), flush=True)
for line in sys.stdin:
    request = json.loads(line)
    words = [{"word": "hello", "start_s": 0.1, "end_s": 0.4}, {"word": "world", "start_s": 0.5, "end_s": 0.9}]
    print(json.dumps({"req_id": request["req_id"], "text": "hello world", "words": words}), flush=True)
