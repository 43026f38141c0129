#!/usr/bin/env python3
"""Writes deterministic delimited test data of a requested size.

Every record has eight fields and ends with CR LF, so the whole file converts without an error.
The fields look like a customer list: names (some quoted because they hold a comma), phone
numbers, postal codes, street addresses, cities, states, occupations and free-text notes. Lengths
are mixed: most fields fit their slot (25, 15, 8, 20, 15, 2, 20, 50 characters), some are longer
and get cut, some are empty, some carry blanks around them, a few hold bytes above 7Fh.

The same seed and size always give the same bytes. Records are built once into a pool from the
seeded generator and then drawn from it in seeded order, which keeps a 200 MB file quick to make
while no stretch of it repeats.

Usage: gen_delimited.py SIZE OUTPUT [--seed N]   (OUTPUT - is standard output)
SIZE is a byte count with an optional K, M or G suffix (powers of 1024); the file ends at the
first record boundary at or after SIZE. The byte and record counts go to standard error.
"""

import argparse
import random
import sys

FIRST = [
    "Grace", "Joseph", "Maria", "Thomas", "Anna", "Luis", "Mei", "Olusegun", "Ingrid", "Rahul",
    "Sofia", "Pierre", "Hannah", "Kenji", "Fatima", "Dmitri", "Aoife", "Carlos", "Yara", "Bjorn",
    "Marguerite Anne", "Jean-Baptiste", "Al", "Bo", "Christopher", "Evangeline",
]
LAST = [
    "Abbott", "Baker", "Castellano-Whitfield", "Diaz", "Evans", "Fischer", "Garcia", "Huang",
    "Ibekwe", "Johansson", "Kapoor", "Lopez", "Martin", "Nakamura", "O'Neill", "Petrov", "Quinn",
    "Rossi", "Schmidt", "Tanaka", "Underwood", "Van der Berg", "Wojcik", "Xu", "Yilmaz", "Zhang",
    "M\xfcller", "Nu\xf1ez", "Lef\xe8vre",
]
STREETS = [
    "Elm Street", "Oak Avenue", "Mission Street", "Harvard Ave", "Pine St", "Ocean Drive",
    "Main St", "Lakeshore Boulevard", "Cedar Lane", "Market Street", "Industrial Parkway",
    "Rue de la Paix", "High Street",
]
UNITS = ["Apt 4", "Suite 2200", "Unit 7B", "Floor 3", "Rear", "PO Box 118"]
CITIES = [
    "Springfield", "Chicago", "San Francisco", "Austin", "Boston", "Seattle", "Miami", "Denver",
    "Portland", "Minneapolis", "Salt Lake City", "Philadelphia", "Albuquerque", "Rancho Cucamonga",
    "Truth or Consequences", "Z\xfcrich",
]
STATES = ["IL", "CA", "TX", "MA", "WA", "FL", "CO", "OR", "MN", "UT", "PA", "NM", "NY"]
STATE_NAMES = ["Texas", "Ohio", "N.Y.", "Calif."]
JOBS = [
    "Retired teacher", "Engineer", "Architect", "Student", "Nurse", "Chef", "Pilot", "Accountant",
    "Software developer", "Veterinary surgeon and researcher", "Clerk", "Baker", "Lawyer",
    "Civil engineer, structures", "Musician",
]
WORDS = (
    "prefers mail not phone send holiday card long-standing client since the early years of the "
    "firm keys front back night shift call after six invoice quarterly discount agreed in "
    "writing account closed reopened moved overseas contact via daughter"
).split()


def quoted(text):
    return '"' + text + '"'


def name_field(rng):
    first = rng.choice(FIRST)
    last = rng.choice(LAST)
    r = rng.random()
    if r < 0.45:
        return quoted(last + ", " + first)  # a comma inside the quotes
    if r < 0.90:
        return first + " " + last
    if r < 0.95:
        return "  " + first + " " + last + "  "  # blanks around an unquoted value
    return quoted(" ".join(rng.choice(FIRST) for _ in range(3)) + ", " + last)


def phone_field(rng):
    r = rng.random()
    if r < 0.10:
        return ""
    if r < 0.85:
        return "555-%04d" % rng.randrange(10000)
    return "+1 (312) 555-%04d ext %d" % (rng.randrange(10000), rng.randrange(1, 999))


def zip_field(rng):
    r = rng.random()
    if r < 0.05:
        return ""
    if r < 0.85:
        return "%05d" % rng.randrange(100000)
    return "%05d-%04d" % (rng.randrange(100000), rng.randrange(10000))


def address_field(rng):
    street = "%d %s" % (rng.randrange(1, 9999), rng.choice(STREETS))
    r = rng.random()
    if r < 0.10:
        return ""
    if r < 0.45:
        return quoted(street + ", " + rng.choice(UNITS))
    return street


def city_field(rng):
    return "" if rng.random() < 0.05 else rng.choice(CITIES)


def state_field(rng):
    r = rng.random()
    if r < 0.05:
        return ""
    if r < 0.92:
        return rng.choice(STATES)
    return rng.choice(STATE_NAMES)


def job_field(rng):
    r = rng.random()
    if r < 0.20:
        return ""
    job = rng.choice(JOBS)
    if r < 0.85:
        return quoted(job) if "," in job else job
    return quoted(job + ", part time")


def note_field(rng):
    r = rng.random()
    if r < 0.25:
        return ""
    count = rng.choice((2, 4, 6, 9, 14, 20, 40))  # a few run far past the 50-character slot
    text = " ".join(rng.choice(WORDS) for _ in range(count))
    if r < 0.55:
        words = text.split(" ")
        cut = len(words) // 2
        return quoted(" ".join(words[:cut]) + ", " + " ".join(words[cut:]))
    if r < 0.58:
        return quoted(text + "\r\n" + rng.choice(WORDS))  # a line end inside the quotes
    return text


FIELDS = (name_field, phone_field, zip_field, address_field, city_field, state_field,
          job_field, note_field)


def make_record(rng):
    line = ",".join(make(rng) for make in FIELDS) + "\r\n"
    return line.encode("latin-1")


def parse_size(text):
    factor = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}.get(text[-1:].upper(), 1)
    digits = text[:-1] if factor != 1 else text
    return int(digits) * factor


def generate(size, out, seed, pool_size=40000):
    """Writes records until size bytes are reached; gives (bytes, records)."""
    rng = random.Random(seed)
    pool = [make_record(rng) for _ in range(pool_size)]
    written = 0
    records = 0
    while written < size:
        batch = b"".join(rng.choices(pool, k=4096))
        if written + len(batch) > size:
            # Finish record by record so that the file stops at the first boundary past size.
            for record in rng.choices(pool, k=4096):
                out.write(record)
                written += len(record)
                records += 1
                if written >= size:
                    break
            break
        out.write(batch)
        written += len(batch)
        records += 4096
    return written, records


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("size", type=parse_size)
    parser.add_argument("output")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if args.output == "-":
        written, records = generate(args.size, sys.stdout.buffer, args.seed)
    else:
        with open(args.output, "wb") as out:
            written, records = generate(args.size, out, args.seed)
    print("%d bytes %d records" % (written, records), file=sys.stderr)


if __name__ == "__main__":
    main()
