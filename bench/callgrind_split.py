#!/usr/bin/env python3
"""Splits the instructions of a callgrind profile between the game's code, SDL and the rest.

usage: callgrind_split.py CALLGRIND_OUT GAME_BINARY [TOP]

The C and maths libraries and the dynamic loader count for whoever calls them: memcpy under an SDL
blit is SDL's cost, fmodf under a sprite's draw is the game's. Functions of the game binary named
SDL_* are the benchmark's stand-ins for SDL's own and count as SDL's. Prints one line of totals,
"total=N game=N sdl=N other=N", then the game's TOP costliest functions by their own instructions.
"""
import collections
import sys

# Objects whose cost goes to their caller.
PASS_THROUGH = ("libc.so", "libm.so", "ld-linux", "libstdc++", "libgcc_s", "[vdso]")


def owner(node, game_binary):
    obj, function = node
    if obj == game_binary:
        # The benchmark's own SDL_Flip and SDL_GetTicks stand in for SDL's.
        if function is not None and function.startswith("SDL_"):
            return "sdl"
        return "game"
    # The SDL 1.2 layer over SDL 2 does its blits and flips in SDL 2's library.
    if "libSDL-1.2" in obj or "libSDL2" in obj:
        return "sdl"
    if any(part in obj for part in PASS_THROUGH):
        return None
    return "other"


def main():
    path, game_binary = sys.argv[1], sys.argv[2]
    top = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    objects = {}
    functions = {}

    def name(table, text):
        # Name compression: "(id) name" the first time, "(id)" after it.
        text = text.strip()
        if text.startswith("("):
            key, _, rest = text.partition(")")
            rest = rest.strip()
            if rest:
                table[key] = rest
            return table.get(key, key)
        return text

    own = collections.Counter()  # (object, function) -> its own instructions
    callers = collections.defaultdict(collections.Counter)  # callee -> caller -> inclusive
    total_from_file = None
    ob = fn = None
    target_ob = target_fn = None
    in_call = False
    with open(path) as profile:
        for line in profile:
            if line.startswith("ob="):
                ob = name(objects, line[3:])
            elif line.startswith("cob="):
                target_ob = name(objects, line[4:])
            elif line.startswith("fn="):
                fn = name(functions, line[3:])
            elif line.startswith("cfn="):
                target_fn = name(functions, line[4:])
            elif line.startswith("calls="):
                in_call = True
            elif line.startswith("summary:") or line.startswith("totals:"):
                total_from_file = int(line.split()[1])
            elif line[:1].isdigit() or line[:1] in "+-*":
                fields = line.split()
                value = int(fields[1]) if len(fields) > 1 else 0
                if in_call:
                    callee = (target_ob if target_ob is not None else ob, target_fn)
                    callers[callee][(ob, fn)] += value
                    in_call = False
                    target_ob = target_fn = None
                else:
                    own[(ob, fn)] += value

    # Who a pass-through function works for: its callers, weighted by what each call cost, with
    # pass-through callers resolved in turn.
    shares_of = {}

    def shares(node, seen):
        if node in shares_of:
            return shares_of[node]
        who = owner(node, game_binary)
        if who is not None:
            return {who: 1.0}
        if node in seen:
            return {}
        seen = seen | {node}
        result = collections.Counter()
        weight = sum(callers[node].values())
        for caller, value in callers[node].items():
            for w, share in shares(caller, seen).items():
                result[w] += share * value / weight
        if not result:
            result["other"] = 1.0
        shares_of[node] = dict(result)
        return shares_of[node]

    cost = collections.Counter()
    game_functions = collections.Counter()
    for node, value in own.items():
        for who, share in shares(node, frozenset()).items():
            cost[who] += value * share
        if owner(node, game_binary) == "game":
            game_functions[node[1]] += value
    total = sum(cost.values())
    print("total=%d game=%d sdl=%d other=%d file_total=%s" % (
        round(total), round(cost["game"]), round(cost["sdl"]), round(cost["other"]),
        total_from_file))
    for function, value in game_functions.most_common(top):
        print("  %12d  %s" % (value, function))


if __name__ == "__main__":
    main()
