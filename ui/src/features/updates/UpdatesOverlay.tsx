/**
 * The Updates overlay, in the main area while "updates" is open. Its list arrives with its own part; until
 * then the overlay leaves the area empty.
 */
export function UpdatesOverlay() {
  return null;
}
