/** The Stats tab, as the frame shows it. */
export { StatsScreen } from './StatsScreen';
