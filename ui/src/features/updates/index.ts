/** The Updates overlay, and the update model and texts that the Lounge's own updates screen shows. */
export { UpdatesOverlay } from './UpdatesOverlay';
export { progressOf, type UpdateAction } from './model';
export { entryLine, heading, summaryLine } from './texts';
export { useUpdatesModel } from './useUpdatesModel';
