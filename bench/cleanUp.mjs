// Clean-up steps of a benchmark: a step that fails is reported on standard
// error and the benchmark goes on, so that its figures still count.

/** Runs `step`; a failure is reported as what `what` was about, never thrown. */
export async function cleanUp(what, step) {
  try {
    await step();
  } catch (error) {
    console.error(`clean-up (${what}): ${error instanceof Error ? error.message : error}`);
  }
}
