//! The benchmark's peer: the same conversion on the csv crate's reader. Each record of eight
//! fields becomes eight lines of the slot widths (cut on the right or padded with blanks) with
//! CR LF; blanks and tabs before a field are skipped, as the program skips them before an
//! unquoted one (the generated input has none before a quoted one).
//!
//! Usage: rust_csv_converter INPUT OUTPUT

use std::fs::File;
use std::io::{BufWriter, Write};

const WIDTHS: [usize; 8] = [25, 15, 8, 20, 15, 2, 20, 50];

fn main() -> Result<(), Box<dyn std::error::Error>> {
    let args: Vec<String> = std::env::args().collect();
    if args.len() != 3 {
        eprintln!("usage: {} INPUT OUTPUT", args[0]);
        std::process::exit(2);
    }
    let mut reader = csv::ReaderBuilder::new()
        .has_headers(false)
        .flexible(true)
        .buffer_capacity(1 << 20)
        .from_path(&args[1])?;
    let mut out = BufWriter::with_capacity(1 << 20, File::create(&args[2])?);
    let blanks = [b' '; 64];
    let mut record = csv::ByteRecord::new();
    while reader.read_byte_record(&mut record)? {
        for (slot, &width) in WIDTHS.iter().enumerate() {
            let mut field: &[u8] = record.get(slot).unwrap_or(b"");
            while let [b' ' | b'\t', rest @ ..] = field {
                field = rest;
            }
            let length = field.len().min(width);
            out.write_all(&field[..length])?;
            out.write_all(&blanks[..width - length])?;
            out.write_all(b"\r\n")?;
        }
    }
    out.flush()?;
    Ok(())
}
