/**
 * The Updates overlay (a chunk of its own, loaded on first use), and the update model and texts that the
 * Lounge's own updates screen shows.
 */
import { lazyPart } from '../../components/lazyPart';

const updates = lazyPart(() => import('./UpdatesOverlay').then((m) => m.UpdatesOverlay));

export const UpdatesOverlay = updates.Part;
export const loadUpdates = updates.load;
export { progressOf, type UpdateAction } from './model';
export { entryLine, heading, summaryLine } from './texts';
export { useUpdatesModel } from './useUpdatesModel';
