/** The Stats tab, as the frame shows it: a chunk of its own, loaded on first use. */
import { lazyPart } from '../../components/lazyPart';

const stats = lazyPart(() => import('./StatsScreen').then((m) => m.StatsScreen));

export const StatsScreen = stats.Part;
export const loadStats = stats.load;
