/** The shared accessors of the page: cached queries and mutations over the program's commands. */
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import type {
  AccountStatus,
  ApiKeyResult,
  AppMetadata,
  BattlenetGame,
  CrowdsourceStatus,
  InstalledGame,
  LibraryResult,
  SessionInfo,
  SettingsRecord,
  UserRecord,
} from '../data/types';
import { invokeCommand } from '../platform/commands';
import { convertFileSrc, subscribe } from '../platform/ipc';
import { mergeGameList, pendingUpdateIds } from '../data/games';
import { NEVER_STALE } from './client';
import { keys } from './keys';

export function useSettingsQuery() {
  return useQuery({
    queryKey: keys.settings,
    queryFn: () => invokeCommand<SettingsRecord>('settings_get'),
    staleTime: NEVER_STALE,
  });
}

export function useBackgroundUrlQuery() {
  return useQuery({
    queryKey: keys.backgroundUrl,
    queryFn: async () => {
      const path = await invokeCommand<string | null>('theme_background_path');
      return path === null ? null : convertFileSrc(path);
    },
    staleTime: NEVER_STALE,
  });
}

function useInvalidateOnSuccess<TArgs, TResult>(
  run: (args: TArgs) => Promise<TResult>,
  invalidate: ReadonlyArray<readonly unknown[]>,
) {
  const client = useQueryClient();
  return useMutation<TResult, unknown, TArgs>({
    mutationFn: run,
    onSuccess: () => {
      for (const queryKey of invalidate) void client.invalidateQueries({ queryKey });
    },
  });
}

export function useSetCustomBackground() {
  return useInvalidateOnSuccess(
    (path: string) => invokeCommand<null>('theme_background_set_custom', { path }),
    [keys.settings, keys.backgroundUrl],
  );
}

export function useClearBackground() {
  return useInvalidateOnSuccess(() => invokeCommand<null>('theme_background_clear'), [keys.settings, keys.backgroundUrl]);
}

export function useSessionQuery() {
  return useQuery({
    queryKey: keys.session,
    queryFn: () => invokeCommand<SessionInfo>('session_get'),
    staleTime: NEVER_STALE,
  });
}

export function useMachinesQuery(enabled: boolean) {
  return useQuery({
    queryKey: keys.machines,
    queryFn: () => invokeCommand<unknown[]>('machines_list'),
    staleTime: 300_000,
    retry: 0,
    enabled,
  });
}

export function useAccountStatusQuery() {
  return useQuery({
    queryKey: keys.accountStatus,
    queryFn: () => invokeCommand<AccountStatus>('account_status'),
    staleTime: NEVER_STALE,
  });
}

/** False while the account status loads and after it failed. */
export function useHasAccountFeature(name: string): boolean {
  const { data } = useAccountStatusQuery();
  return data?.enabledFeatures.includes(name) ?? false;
}

/** While mounted, every "account-changed" event re-reads the account status. */
export function useAccountChangeWatch(): void {
  const client = useQueryClient();
  useEffect(
    () => subscribe('account-changed', () => void client.invalidateQueries({ queryKey: keys.accountStatus })),
    [client],
  );
}

export function useStartAccountSignIn() {
  return useMutation({ mutationFn: () => invokeCommand<unknown>('account_sign_in_start') });
}

export function useSignOutAccount() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: () => invokeCommand<null>('account_sign_out'),
    onSettled: () => void client.invalidateQueries({ queryKey: keys.accountStatus }),
  });
}

export function useApiKeyStatusQuery() {
  return useQuery({
    queryKey: keys.apiKeyStatus,
    queryFn: () => invokeCommand<{ present: boolean }>('api_key_status'),
    staleTime: NEVER_STALE,
  });
}

export function useCurrentUserQuery() {
  return useQuery({
    queryKey: keys.currentUser,
    queryFn: () => invokeCommand<UserRecord | null>('auth_get_current_user'),
    staleTime: NEVER_STALE,
  });
}

export function useSaveApiKey() {
  const client = useQueryClient();
  return useMutation<ApiKeyResult, unknown, string>({
    mutationFn: (key) => invokeCommand<ApiKeyResult>('api_key_set', { key }),
    onSuccess: (result) => {
      if (result.valid) void client.invalidateQueries({ queryKey: keys.apiKeyStatus });
    },
  });
}

export function useStartSteamSignIn() {
  return useMutation({ mutationFn: () => invokeCommand<string>('auth_sign_in_start') });
}

export function useSignOutSteam() {
  return useInvalidateOnSuccess(
    (forgetApiKey: boolean) => invokeCommand<null>('auth_sign_out', { forgetApiKey }),
    [keys.apiKeyStatus, keys.currentUser],
  );
}

export function useCrowdsourceStatusQuery() {
  return useQuery({
    queryKey: keys.crowdsourceStatus,
    queryFn: () => invokeCommand<CrowdsourceStatus>('installation_sizes_status'),
    staleTime: 30_000,
  });
}

export function useSubmitSizes() {
  return useInvalidateOnSuccess(() => invokeCommand<unknown>('installation_sizes_submit'), [keys.crowdsourceStatus]);
}

export function useSetSizesOptOut() {
  return useInvalidateOnSuccess(
    (optOut: boolean) => invokeCommand<null>('installation_sizes_opt_out', { optOut }),
    [keys.crowdsourceStatus],
  );
}

export function useLibraryQuery() {
  return useQuery({
    queryKey: keys.library,
    queryFn: () => invokeCommand<LibraryResult>('library_get', { forceRefresh: false }),
    staleTime: 1_800_000,
  });
}

export function useInstalledQuery(refetchInterval: number | false = false) {
  return useQuery({
    queryKey: keys.installed,
    queryFn: () => invokeCommand<InstalledGame[]>('installed_games_get'),
    staleTime: 60_000,
    refetchInterval,
  });
}

export function useBattlenetQuery() {
  return useQuery({
    queryKey: keys.battlenet,
    queryFn: () => invokeCommand<BattlenetGame[]>('battlenet_games_get'),
    staleTime: 300_000,
  });
}

/** The merged game list; recomputed only when one of its three inputs changes. */
export function useGameList() {
  const library = useLibraryQuery();
  const installed = useInstalledQuery();
  const battlenet = useBattlenetQuery();
  const games = useMemo(
    () => mergeGameList(library.data?.games, installed.data, battlenet.data),
    [library.data, installed.data, battlenet.data],
  );
  return { games, library, installed, battlenet, isLoading: library.isPending || installed.isPending };
}

/** Writes a forced refresh straight into ["library"] and re-reads only the installed list. */
export function useLibraryRefresh() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: () => invokeCommand<LibraryResult>('library_get', { forceRefresh: true }),
    onSuccess: (result) => {
      client.setQueryData(keys.library, result);
      void client.invalidateQueries({ queryKey: keys.installed, exact: true });
    },
  });
}

export function usePendingUpdateSet() {
  const installed = useInstalledQuery();
  const ids = useMemo(() => pendingUpdateIds(installed.data), [installed.data]);
  return { ids, isPending: (appId: number) => ids.has(appId) };
}

export function usePriceQuery(appId: number | null, enabled = true) {
  return useQuery({
    queryKey: keys.price(appId ?? 0),
    queryFn: () => invokeCommand<AppMetadata>('app_price_refresh', { appId: appId ?? 0 }),
    staleTime: 3_600_000,
    retry: 0,
    enabled: enabled && appId !== null,
  });
}
