/** What the Lighting section says about sources, devices, Govee groups and what the lights show. */
import type { DiscoveredSource, LightingDiscovery, LightingStatus, SourceState } from '../../data/lighting/types';
import {
  activeDefault,
  activeTexts,
  lightingText,
  lightingTextFor,
  problemTexts,
  sourceLabels,
} from '../../texts/lighting';

export interface ShownStatus {
  state: SourceState;
  reason: string | null;
}

/** Discovery's status, unless the lighting status names a problem of this source. */
export function shownStatus(source: DiscoveredSource, problems: LightingStatus['problems'] | undefined): ShownStatus {
  const problem = problems?.find((p) => p.source === source.source);
  if (problem) return { state: 'needs_action', reason: problem.reason };
  return { state: source.status.state, reason: source.status.reason ?? null };
}

export function problemText(reason: string | null): string {
  return (reason !== null ? problemTexts[reason] : undefined) ?? problemTexts.probe_failed!;
}

export function sourceLabel(name: string): string {
  return sourceLabels[name as keyof typeof sourceLabels] ?? name;
}

/** Null for a source without devices. */
export function deviceSummary(source: DiscoveredSource): string | null {
  const { devices } = source;
  if (devices.length === 0) return null;
  if (source.source === 'govee' && devices.length > 3) return `${devices.length}${lightingText.lightsSuffix}`;
  return devices
    .map((d) => (d.fans.length > 1 ? `${d.name}${lightingTextFor.fans(d.fans.length)}` : d.name))
    .join(', ');
}

export interface GroupChip {
  name: string;
  /** The group's members that are among the Govee devices, in the group's order. */
  members: string[];
  pressed: boolean;
}

export function goveeChips(
  discovery: LightingDiscovery,
  deviceIds: readonly string[],
  selected: readonly string[],
): GroupChip[] {
  return discovery.govee_groups
    .map((group) => {
      const members = group.members.filter((id, i, all) => deviceIds.includes(id) && all.indexOf(id) === i);
      return { name: group.name, members, pressed: members.every((id) => selected.includes(id)) };
    })
    .filter((chip) => chip.members.length > 0);
}

/** A pressed chip removes its members; otherwise they join the selection once each. */
export function toggleChip(selected: readonly string[], chip: GroupChip): string[] {
  if (chip.pressed) return selected.filter((id) => !chip.members.includes(id));
  return [...selected, ...chip.members.filter((id) => !selected.includes(id))];
}

export function toggleId(selected: readonly string[], id: string, on: boolean): string[] {
  const without = selected.filter((x) => x !== id);
  return on ? [...without, id] : without;
}

/** Null while the lights show nothing of ours. */
export function statusLine(status: LightingStatus | undefined): string | null {
  if (!status?.active) return null;
  return lightingTextFor.statusLine(activeTexts[status.active] ?? activeDefault, status.sources.map(sourceLabel));
}
