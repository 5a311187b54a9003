// node RunOnnx.js RUNTIME MODEL INPUTS ROWS COLUMNS (--write OUTPUTS | --time BATCH [THREADS])
// Passes ROWS rows of COLUMNS float64 values, read raw (little-endian, row
// after row) from INPUTS, through the ONNX model MODEL in ONNX Runtime on
// one thread (THREADS of its own thread pool with --time). RUNTIME is the
// folder whose node_modules holds onnxruntime-node.
//   --write: one run of all rows; writes the model's output raw to OUTPUTS
//     and prints the input and output names and the output's shape.
//   --time: runs of BATCH rows, after one to warm up; prints the seconds the
//     runs over all rows took on the clock and in CPU time (the process's,
//     all its threads).
'use strict';
const fs = require('fs');
const path = require('path');

async function main([runtime, model, inputs, rows, columns, mode, target, threads = '1']) {
  const ort = require(path.join(runtime, 'node_modules', 'onnxruntime-node'));
  const session = await ort.InferenceSession.create(model, {
    intraOpNumThreads: Number(threads),
    interOpNumThreads: 1,
    executionMode: 'sequential',
  });
  // A copy, so that the doubles start on a boundary of their own.
  const x = new Float64Array(new Uint8Array(fs.readFileSync(inputs)).buffer);
  const [n, width] = [Number(rows), Number(columns)];
  if (x.length !== n * width) throw new Error(`${inputs} holds ${x.length} values, not ${n} x ${width}`);
  const run = (first, count) => {
    const slice = x.subarray(first * width, (first + count) * width);
    return session.run({[session.inputNames[0]]: new ort.Tensor('float64', slice, [count, width])});
  };

  if (mode === '--write') {
    const y = (await run(0, n))[session.outputNames[0]];
    fs.writeFileSync(target, new Uint8Array(y.data.buffer, y.data.byteOffset, y.data.byteLength));
    console.log(`${session.inputNames.join(' ')} -> ${session.outputNames.join(' ')} [${y.dims.join(', ')}] ${y.type}`);
  } else if (mode === '--time') {
    const batch = Number(target);
    await run(0, Math.min(batch, n));
    const start = process.hrtime.bigint();
    const cpu = process.cpuUsage();
    for (let first = 0; first < n; first += batch) await run(first, Math.min(batch, n - first));
    const used = process.cpuUsage(cpu);
    console.log(Number(process.hrtime.bigint() - start) / 1e9, (used.user + used.system) / 1e6);
  } else {
    throw new Error(`unknown mode ${mode}`);
  }
}

main(process.argv.slice(2)).catch((error) => {
  console.error(error.message);
  process.exit(1);
});
